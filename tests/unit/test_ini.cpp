// INI layer: private-profile semantics, encodings, line endings, safe writes, bad input.
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>

#include "filesave.h"
#include "inifile.h"

namespace fs = std::filesystem;
using ini::IniDocument;

namespace {

struct TempDir {
    fs::path dir;
    TempDir() {
        std::random_device rd;
        dir = fs::temp_directory_path() / ("kevo-ini-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(dir);
    }
    ~TempDir() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string file(const std::string& name) const { return (dir / name).string(); }
};

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// The folder's files and their contents.
using Files = std::map<std::string, std::string>;
Files filesIn(const fs::path& dir) {
    Files files;
    for (const auto& e : fs::directory_iterator(dir))
        files[e.path().filename().string()] = readBytes(e.path());
    return files;
}

std::string attribute(const std::string& path, const char* name) {
    char value[256];
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n < 0 ? "-" : std::string(value, std::size_t(n));
}

// True when f returns true in a child process that runs as user and group nobody.
bool asNobody(const std::function<bool()>& f) {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(::setgroups(0, nullptr) || ::setgid(65534) || ::setuid(65534) || !f());
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Files of this process may grow to `bytes` only, as on a full disk.
struct FileSizeLimit {
    rlimit saved{};
    explicit FileSizeLimit(rlim_t bytes) {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &saved);
        const rlimit small{bytes, saved.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &saved); }
};

}  // namespace

// Checks that section and key names match case-insensitively, that blanks around names and values
// are trimmed, and that a missing key or missing section returns the caller's default.
TEST(IniDocument, ReadsKeysCaseInsensitiveAndTrimmed) {
    auto doc = IniDocument::parse("[Probe]\r\n  Logikpegel =  3 \r\n[monitor]\r\nAutosicherung=1\r\n");
    EXPECT_EQ(doc.readString("PROBE", "logikpegel", "x"), "3");
    EXPECT_EQ(doc.readInteger("Monitor", "AUTOSICHERUNG", 7), 1);
    EXPECT_TRUE(doc.hasSection("probe"));
    EXPECT_FALSE(doc.hasKey("Probe", "Master"));
    EXPECT_EQ(doc.readString("Probe", "Master", "def"), "def");
    EXPECT_EQ(doc.readString("Nix", "Logikpegel", "def"), "def");
}

TEST(IniDocument, NonAsciiNamesMatchInBothEncodings) {
    // "Weiß (Probe 6)" as the Windows program writes it (Windows-1252) and as UTF-8, in
    // another letter case.
    auto cp = IniDocument::parse(std::string("[Probe]\r\nWEI\xDF (PROBE 6)=2\r\n\xC4nderung=1\r\n"));
    // A lone 0xDF byte is not valid UTF-8, so the parse reports Windows-1252; lookups made with
    // UTF-8 names in another case must still find these keys.
    EXPECT_EQ(cp.encoding(), ini::Encoding::Windows1252);
    EXPECT_EQ(cp.readInteger("Probe", "Weiß (Probe 6)", 0), 2);
    EXPECT_EQ(cp.readInteger("Probe", "änderung", 0), 1);
    auto u8 = IniDocument::parse("[probe]\nweiß (probe 6)=3\n");
    EXPECT_EQ(u8.encoding(), ini::Encoding::Utf8);
    EXPECT_EQ(u8.readInteger("Probe", "Weiß (Probe 6)", 0), 3);
    // foldCase lowers letters beyond ASCII too: Latin-1, Latin Extended, Greek and Cyrillic
    // capitals all map to their small forms.
    EXPECT_EQ(ini::foldCase("ÄÖÜÉŠŒŽŸ ΩЖ"), "äöüéšœžÿ ωж");
}

TEST(IniDocument, IntegersDecimalHexAndDefaults) {
    auto doc = IniDocument::parse(
        "[S]\nd=-12\nh=0x1F\nH=0XfF\nbig=99999999999\nhexbig=0x80000000\nx=0x\nt=12a\nmin=-2147483648\n"
        "e=\n");
    EXPECT_EQ(doc.readInteger("S", "d", 0), -12);
    EXPECT_EQ(doc.readInteger("S", "h", 0), 31);
    EXPECT_EQ(doc.readInteger("S", "H", 0), 31);  // first one of the name counts
    // 99999999999 does not fit in 32 bits, so the default 5 comes back instead of a wrapped value.
    EXPECT_EQ(doc.readInteger("S", "big", 5), 5);
    // 0x80000000 is one above INT32_MAX, so hex is range-checked as a signed value and is not
    // reinterpreted as a negative number.
    EXPECT_EQ(doc.readInteger("S", "hexbig", 5), 5);
    // "0x" has no digits and "12a" has a trailing letter, so the whole value must be a number or
    // the default is used.
    EXPECT_EQ(doc.readInteger("S", "x", 5), 5);
    EXPECT_EQ(doc.readInteger("S", "t", 5), 5);
    // The lower bound is included in the range check: -2147483648 is accepted.
    EXPECT_EQ(doc.readInteger("S", "min", 5), INT32_MIN);
    EXPECT_EQ(doc.readInteger("S", "e", 5), 5);
    EXPECT_TRUE(doc.hasKey("S", "e"));  // present with an empty value
}

TEST(IniDocument, WriteReplacesInPlaceAndKeepsEverythingElse) {
    const std::string text =
        "; Kommentar\r\n[Config]\r\nDatenverzeichnis = /alt\r\n; mitten drin\r\nUnbekannt=bleibt\r\n"
        "\r\n[Probe]\r\nLogikpegel=1\r\nMüll ohne Gleich\r\n";
    auto doc = IniDocument::parse(text);
    // Only the value bytes change. The blanks around '=', the comments, the unknown key, the blank
    // line and the line without '=' all survive, and "config"/"DATENVERZEICHNIS" still find
    // "Config"/"Datenverzeichnis".
    doc.writeString("config", "DATENVERZEICHNIS", "/neu");
    std::string expected = text;
    expected.replace(expected.find("/alt"), 4, "/neu");
    EXPECT_EQ(doc.serialize(), expected);

    // A new key goes after the last key of its section; a new section at the end.
    doc.writeInteger("Config", "Autosicherung", 1);
    doc.writeInteger("Monitor", "Attribute", 127);
    // Autosicherung lands after Unbekannt and before the blank line that separates [Probe]. The
    // new [Monitor] section gets a blank line before it, and every added line uses the file's
    // CRLF.
    EXPECT_EQ(doc.serialize(),
              "; Kommentar\r\n[Config]\r\nDatenverzeichnis = /neu\r\n; mitten drin\r\nUnbekannt=bleibt\r\n"
              "Autosicherung=1\r\n\r\n[Probe]\r\nLogikpegel=1\r\nMüll ohne Gleich\r\n\r\n[Monitor]\r\n"
              "Attribute=127\r\n");
}

TEST(IniDocument, LineEndingsAreKept) {
    // The last line has no line ending. Appending after it must first add one, and must use LF
    // because that is what the file uses.
    auto lf = IniDocument::parse("[A]\nk=1");  // LF, last line without ending
    lf.writeString("A", "n", "2");
    lf.writeString("B", "m", "3");
    EXPECT_EQ(lf.serialize(), "[A]\nk=1\nn=2\n\n[B]\nm=3\n");

    // An empty document defaults to CRLF, puts a blank line between sections, and writes an empty
    // value as "Datei=".
    IniDocument fresh;
    fresh.writeString("Projekt", "Datei", "");
    fresh.writeInteger("RAFU", "Baudrate", 9600);
    EXPECT_EQ(fresh.serialize(), "[Projekt]\r\nDatei=\r\n\r\n[RAFU]\r\nBaudrate=9600\r\n");
}

TEST(IniDocument, EncodingOnWrite) {
    // Windows-1252 in, Windows-1252 out, every other byte as it was (also unassigned 0x81).
    const std::string cp = "[Probe]\r\nWei\xDF (Probe 6)=1\r\n; \x80\x81\x9F\xFF\r\n";
    auto doc = IniDocument::parse(cp);
    // An untouched document serializes to its exact input bytes, even the 0x81 byte that has no
    // Windows-1252 character.
    EXPECT_EQ(doc.serialize(), cp);
    doc.writeString("Probe", "Weiß (Probe 6)", "2");
    EXPECT_EQ(doc.serialize(), "[Probe]\r\nWei\xDF (Probe 6)=2\r\n; \x80\x81\x9F\xFF\r\n");

    // A new file whose text fits Windows-1252 is written in it; otherwise in UTF-8.
    IniDocument fresh;
    // "Weiß" fits Windows-1252, so a fresh document stores ß as the single byte 0xDF.
    fresh.writeString("Probe", "Weiß (Probe 6)", "0");
    EXPECT_EQ(fresh.serialize(), "[Probe]\r\nWei\xDF (Probe 6)=0\r\n");
    // Ω has no Windows-1252 byte, so the whole document switches to UTF-8. The ß written earlier
    // is then also emitted as two UTF-8 bytes.
    fresh.writeString("Probe", "Name", "Ω");
    EXPECT_EQ(fresh.serialize(), "[Probe]\r\nWeiß (Probe 6)=0\r\nName=Ω\r\n");

    // UTF-8 stays UTF-8, a byte order mark stays.
    auto u8 = IniDocument::parse("\xEF\xBB\xBF[Ä]\nk=ö\n");
    // The byte order mark survives a rewrite, and the section "Ä" is found by the name "ä" through
    // case folding.
    u8.writeString("ä", "k", "ü");
    EXPECT_EQ(u8.serialize(), "\xEF\xBB\xBF[Ä]\nk=ü\n");

    // A Windows-1252 file that gets a value it cannot hold goes to UTF-8 rather than lose it.
    doc.writeString("Probe", "Name", "Ω");
    // After the Windows-1252 document is converted to UTF-8 to hold Ω, re-parsing must still read
    // both the new value and the earlier "2".
    auto again = IniDocument::parse(doc.serialize());
    EXPECT_EQ(again.readString("Probe", "Name", ""), "Ω");
    EXPECT_EQ(again.readString("Probe", "weiß (probe 6)", ""), "2");

    // Text whose Windows-1252 bytes form valid UTF-8 ("Ã¤" is C3 A4, read back as "ä") is
    // written as UTF-8, so that it reads back as it was.
    IniDocument tricky;
    // In Windows-1252, "Ã¤" is the bytes C3 A4, which a reader would detect as UTF-8 "ä". Choosing
    // UTF-8 here keeps the value reading back as written.
    tricky.writeString("Projekt", "Verzeichnis", "/daten/Ã¤/");
    EXPECT_EQ(IniDocument::parse(tricky.serialize()).readString("Projekt", "Verzeichnis", ""), "/daten/Ã¤/");
}

TEST(IniDocument, ManyWritesKeepEveryKeyFindable) {
    // Keys inserted into sections in the middle of a file, new sections and replaced values,
    // checked against a fresh reading of the written text after every step.
    auto doc = IniDocument::parse("[A]\nk0=0\n\n[B]\nk0=0\n; Ende B\n[a]\nk9=zweites A\n[C]\n");
    // Only the first section with a given folded name counts. The later [a] duplicates [A], so its
    // k9 is not found.
    EXPECT_EQ(doc.readString("A", "k9", "-"), "-");  // the second section of a name does not count
    // The fixed seed makes the 300 steps reproducible when a failure is reported by its step
    // number.
    std::mt19937 rng(11);
    std::map<std::pair<std::string, std::string>, std::string> written;
    for (int i = 0; i < 300; ++i) {
        const std::string sec = std::string(1, "ABCDE"[rng() % 5]);
        const std::string key = "k" + std::to_string(rng() % 40);
        const std::string value = std::to_string(i);
        // sec[0] + 32 is the ASCII lower-case letter. Writes alternate case so that a write to "a"
        // must update the existing [A] rather than create a new section or land in the duplicate
        // [a].
        doc.writeString(rng() % 2 ? sec : std::string(1, static_cast<char>(sec[0] + 32)), key, value);
        written[{sec, key}] = value;
        // After each step, both the in-memory document and a re-parse of its serialized text are
        // compared against the last value written for every key so far.
        const auto back = IniDocument::parse(doc.serialize());
        for (const auto& [where, v] : written) {
            ASSERT_EQ(doc.readString(where.first, where.second, "-"), v) << i;
            ASSERT_EQ(back.readString(where.first, where.second, "-"), v) << i;
        }
    }
}

TEST(IniDocument, GarbageDoesNotBreakParsing) {
    // The explicit length 39 keeps the leading NUL byte, which a plain C-string constructor would
    // take as the end.
    std::string junk("\x00\xFF\xFE[[]]=\n=nokey\n[\n]\n[Sec\n[Ok]\nk=v\n\x01\x02=\x03\n", 39);
    junk += std::string("\0\0\0", 3);
    // "\r\r\n" gives a stray CR. "[ Ok ]" trims to a second Ok section, which is ignored because
    // the first one wins, so k still reads "v".
    junk += "\r\r\n[ Ok ]\nk=second\n";
    auto doc = IniDocument::parse(junk);
    EXPECT_EQ(doc.readString("ok", "k", ""), "v");
    // Malformed headers, keys without names and control bytes must all round-trip byte for byte.
    EXPECT_EQ(doc.serialize(), junk);
    doc.writeString("Ok", "k", "w");
    EXPECT_EQ(IniDocument::parse(doc.serialize()).readString("Ok", "k", ""), "w");

    std::mt19937 rng(42);
    for (int round = 0; round < 200; ++round) {
        std::string bytes(rng() % 400, '\0');
        // About one byte in eight is taken from "[]=;\r\n", so the random input often forms
        // headers, keys and comments. The rest are arbitrary bytes, including NUL.
        for (char& c : bytes) c = static_cast<char>(rng() % 8 == 0 ? "[]=;\r\n"[rng() % 6] : rng());
        auto d = IniDocument::parse(bytes);
        ASSERT_EQ(d.serialize(), bytes);  // an untouched file is written back byte for byte
        d.writeString("A", "b", "c");
        // Whatever garbage surrounds it, a written value must read back, with the section and key
        // matched case-insensitively.
        ASSERT_EQ(IniDocument::parse(d.serialize()).readString("a", "B", ""), "c");
    }
}

TEST(IniDocument, ValuesCannotBreakTheirLine) {
    IniDocument doc;
    doc.writeString("S", "k", "a\r\n[X]\nb");
    auto back = IniDocument::parse(doc.serialize());
    EXPECT_FALSE(back.hasSection("X"));
    // Each CR and each LF in a value becomes a space. So "a\r\n[X]\nb" reads back as "a  [X] b",
    // with two spaces for the CR LF, and no [X] section appears.
    EXPECT_EQ(back.readString("S", "k", ""), "a  [X] b");
    doc.writeString("", "k", "v");
    doc.writeString("S", " ", "v");
    // An empty section name and a key that is only blank are refused. The document keeps just the
    // "[S]" line and the k line.
    EXPECT_EQ(doc.lineCount(), 2u);
}

TEST(IniFiles, ProfilePairRoundTripAndWindowsFile) {
    TempDir t;
    const std::string path = t.file("kevo.cfg");
    // The file does not exist yet, so the default is returned.
    EXPECT_EQ(ini::GetPrivateProfileString("Projekt", "Datei", "leer", path), "leer");
    ASSERT_TRUE(ini::WritePrivateProfileString("Projekt", "Datei", "/p/a.kvo", path));
    ASSERT_TRUE(ini::WritePrivateProfileString("RAFU", "Port", "COM3", path));
    EXPECT_EQ(ini::GetPrivateProfileString("projekt", "DATEI", "", path), "/p/a.kvo");
    // The created file uses CRLF and a blank line between sections.
    EXPECT_EQ(readBytes(path), "[Projekt]\r\nDatei=/p/a.kvo\r\n\r\n[RAFU]\r\nPort=COM3\r\n");

    // A Windows-1252 CRLF file with comments: only the written value changes.
    const std::string win =
        "; KEVO\r\n[Probe]\r\nWei\xDF (Probe 6)=1\r\n;Kommentar \xE4\r\nRot (Probe 10)=0\r\n";
    writeBytes(path, win);
    ASSERT_TRUE(ini::WritePrivateProfileString("Probe", "Weiß (Probe 6)", "3", path));
    EXPECT_EQ(readBytes(path),
              "; KEVO\r\n[Probe]\r\nWei\xDF (Probe 6)=3\r\n;Kommentar \xE4\r\nRot (Probe 10)=0\r\n");
    // The saved file keeps the owner write bit.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::owner_write, fs::perms::owner_write);
}

TEST(IniFiles, FailedWritesAreReportedAndLeaveNothingBehind) {
    TempDir t;
    writeBytes(t.file("plain"), "x");
    // A folder that is a regular file, a vanished folder, a directory in place of the file.
    EXPECT_FALSE(ini::WritePrivateProfileString("A", "b", "c", t.file("plain") + "/a.kvo"));
    EXPECT_FALSE(ini::WritePrivateProfileString("A", "b", "c", t.file("gone") + "/a.kvo"));
    fs::create_directory(t.file("dir.kvo"));
    EXPECT_FALSE(ini::WritePrivateProfileString("A", "b", "c", t.file("dir.kvo")));
    EXPECT_FALSE(ini::WritePrivateProfileString("A", "b", "c", ""));
    // writeString on an IniFile only changes memory. The failure shows up when updateFile tries to
    // save.
    ini::IniFile f(t.file("plain") + "/x.ini");
    f.writeString("A", "b", "c");
    EXPECT_FALSE(f.updateFile());
    // No temporary file left over.
    std::size_t count = 0;
    for (auto& e : fs::directory_iterator(t.dir)) (void)e, ++count;
    // Only "plain" and "dir.kvo" may remain. A temporary file left by any failed save would raise
    // the count.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(ini::GetPrivateProfileString("A", "b", "def", t.file("dir.kvo")), "def");

    // Neither a pipe nor a device is read (no hang, no endless read) or replaced.
    ASSERT_EQ(::mkfifo(t.file("pipe.kvo").c_str(), 0644), 0);
    // Opening a FIFO that has no writer would block, so returning the default proves the pipe was
    // never read.
    EXPECT_EQ(ini::GetPrivateProfileString("A", "b", "def", t.file("pipe.kvo")), "def");
    EXPECT_FALSE(ini::WritePrivateProfileString("A", "b", "c", t.file("pipe.kvo")));
    // /dev/zero never reaches end of file. The default shows that a character device is not read.
    EXPECT_EQ(ini::GetPrivateProfileString("A", "b", "def", "/dev/zero"), "def");
}

TEST(IniFiles, ReadOnlyFileOrFolderIsNotWritten) {
    // Read-only means no write bit, also for root (the tests run as root).
    TempDir t;
    const std::string file = t.file("ro.kvo");
    writeBytes(file, "[A]\nk=1\n");
    ::chmod(file.c_str(), 0444);
    // Root bypasses permission checks in the kernel, so this refusal must come from the code
    // checking the mode bits itself.
    EXPECT_FALSE(ini::WritePrivateProfileString("A", "k", "2", file));
    EXPECT_EQ(readBytes(file), "[A]\nk=1\n");

    fs::create_directory(t.file("ro"));
    const std::string inside = t.file("ro") + "/a.kvo";
    writeBytes(inside, "[A]\nk=1\n");
    ::chmod(t.file("ro").c_str(), 0555);
    EXPECT_FALSE(ini::WritePrivateProfileString("A", "k", "2", inside));
    // In a folder without write permission, neither an existing file is replaced nor a new file
    // created.
    EXPECT_FALSE(ini::WritePrivateProfileString("A", "k", "2", t.file("ro") + "/neu.kvo"));
    EXPECT_EQ(readBytes(inside), "[A]\nk=1\n");
    ::chmod(t.file("ro").c_str(), 0755);
}

TEST(IniFiles, WritesThroughSymlinkAndKeepsMode) {
    TempDir t;
    const std::string real = t.file("real.ini"), link = t.file("link.ini");
    writeBytes(real, "[A]\nk=1\n");
    ::chmod(real.c_str(), 0640);
    fs::create_symlink(real, link);
    // The link stays a symlink. The target gets the new content and keeps its 0640 mode.
    ASSERT_TRUE(ini::WritePrivateProfileString("A", "k", "2", link));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readBytes(real), "[A]\nk=2\n");
    struct stat st;
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);

    // A save of several files writes all or none: a backup name that is another file of the
    // same save is refused before anything moves.
    writeBytes(t.file("b.ini"), "b");
    EXPECT_EQ(saveFiles({{real, "neu", t.file("b.ini")}, {t.file("b.ini"), "neu", ""}}).result,
              SaveResult::CannotCreate);
    EXPECT_EQ(readBytes(real) + readBytes(t.file("b.ini")), "[A]\nk=2\nb");
}

TEST(IniFiles, SavesKeepOwnerGroupModeAclAttributesAndOtherNames) {
    TempDir t;
    const std::string a = t.file("a.kvo"), backup = t.file("a.~kvo"), b = t.file("b.kvo");
    writeBytes(a, "alt"), writeBytes(b, "b");
    // a gets owner nobody and group 100; b differs from a new root-created file only in its owner.
    // The sum is 0 only if both calls succeed.
    ASSERT_EQ(::chown(a.c_str(), 65534, 100) + ::chown(b.c_str(), 65534, 0), 0);  // b: only the owner differs
    const std::string setup = "setfacl -m g::-,m::rw,u:nobody:rw " + a + " && setfattr -n user.k -v v " + a;
    // a gets an access ACL and a user attribute. The folder gets a default ACL that a newly
    // created file in it would inherit.
    ASSERT_EQ(std::system((setup + " && setfacl -d -m u:nobody:rw " + t.dir.string()).c_str()), 0);
    struct stat before = {}, after = {}, old = {}, other = {};
    const uid_t nobody = 65534;
    ::stat(a.c_str(), &before);
    const std::string acl = attribute(a, "system.posix_acl_access");
    ASSERT_TRUE(saveFile(a, "neu", backup) == SaveResult::Ok && saveFile(b, "neu") == SaveResult::Ok);
    ::stat(a.c_str(), &after), ::stat(backup.c_str(), &old), ::stat(b.c_str(), &other);  // old file = backup
    // a keeps its owner, group and mode. The backup carries the old inode, so the old file itself
    // became the backup. b stays owned by nobody.
    EXPECT_EQ(std::tie(after.st_uid, after.st_gid, after.st_mode, old.st_ino, other.st_uid),
              std::tie(before.st_uid, before.st_gid, before.st_mode, before.st_ino, nobody));
    // The access ACL and user.k are carried over to the new a.kvo.
    EXPECT_EQ(attribute(a, "system.posix_acl_access") + attribute(a, "user.k"), acl + "v");
    // b gets no ACL, even though the folder's default ACL would have applied to a fresh file.
    EXPECT_EQ(attribute(b, "system.posix_acl_access"), "-");  // none taken from the folder
    EXPECT_EQ(filesIn(t.dir), (Files{{"a.kvo", "neu"}, {"a.~kvo", "alt"}, {"b.kvo", "neu"}}));

    // A file with a second name is rewritten in place, also where the backup is that name.
    fs::create_hard_link(a, t.file("m.kvo"));
    // With a second name m.kvo present, the content "2" must reach m.kvo too, so a.kvo is written
    // in place.
    ASSERT_EQ(saveFile(a, "2", backup), SaveResult::Ok);
    fs::remove(backup), fs::create_hard_link(a, backup);
    // Here the backup name is itself a link to a. It must end as a separate file holding the old
    // "2" while a and m get "3".
    ASSERT_EQ(saveFile(a, "3", backup), SaveResult::Ok);
    EXPECT_EQ(filesIn(t.dir), (Files{{"a.kvo", "3"}, {"a.~kvo", "2"}, {"b.kvo", "neu"}, {"m.kvo", "3"}}));
    for (bool link : {true, false}) {  // a backup name that may not be replaced
        fs::remove(backup);
        link ? fs::create_symlink(b, backup) : (writeBytes(backup, "x"), void(::chmod(backup.c_str(), 0444)));
        EXPECT_EQ(saveFile(a, "4", backup), SaveResult::CannotCreate);
        // In both cases a is untouched. "3neu" shows the symlink still leads to b's unchanged
        // content, and "3x" shows the read-only file kept its bytes.
        EXPECT_EQ(readBytes(a) + readBytes(backup), link ? "3neu" : "3x");
    }
    // Another owner's file that an ordinary user may write: the owner stays.
    TempDir shared;
    ::chmod(shared.dir.c_str(), 0777);
    // Adds the others-execute bit on the parent of the temp directory so that nobody can reach the
    // shared folder.
    fs::permissions(fs::temp_directory_path().parent_path(), fs::perms::others_exec, fs::perm_options::add);
    const std::string p = shared.file("p.kvo"), q = shared.file("q.kvo");  // q: an attribute only root sets
    writeBytes(p, "alt"), writeBytes(q, "q");
    ::chmod(p.c_str(), 0666), ::chown(q.c_str(), 65534, 65534);
    ASSERT_EQ(std::system(("setfattr -n security.kevo -v 1 " + q).c_str()), 0);
    // Runs as nobody. p is root-owned with mode 0666; q is nobody's file with a security attribute
    // that only root can set.
    EXPECT_TRUE(asNobody([&] {
        return saveFile(p, "neu", shared.file("p.~kvo")) == SaveResult::Ok &&
               saveFile(q, "neu") == SaveResult::Ok;
    }));
    // p still belongs to root. A file newly created by nobody would belong to nobody, so p was
    // rewritten in place.
    EXPECT_EQ((::stat(p.c_str(), &after), after.st_uid), 0u);
    // q keeps security.kevo, which nobody could not have put on a new file.
    EXPECT_EQ(attribute(q, "security.kevo"), "1");
    EXPECT_EQ(filesIn(shared.dir), (Files{{"p.kvo", "neu"}, {"p.~kvo", "alt"}, {"q.kvo", "neu"}}));
}

TEST(IniFiles, AStrangersLinkInAStickyWorldWritableFolderIsNotFollowed) {
    TempDir t;
    const std::string thesis = t.file("thesis.odt"), folder = t.file("tmp"), link = t.file("tmp/x.i2p");
    fs::create_directory(folder), fs::create_symlink(thesis, link);
    const struct {
        uid_t linkOwner, folderOwner;
        mode_t mode;
        bool followed;
    } cases[] = {{65534, 0, 01777, 0}, {65534, 65534, 01777, 1}, {0, 65534, 01777, 1}, {65534, 0, 0777, 1}};
    for (const auto& c : cases) {
        writeBytes(thesis, "Arbeit");
        // lchown changes the link itself, not thesis.odt.
        ASSERT_EQ(::lchown(link.c_str(), c.linkOwner, 0) + ::chown(folder.c_str(), c.folderOwner, 0), 0);
        ::chmod(folder.c_str(), c.mode);
        EXPECT_EQ(saveFile(link, "log", t.file("thesis.~odt")) == SaveResult::Ok, c.followed);
        // The expected string shows savedFileOf giving the target path when the link was followed
        // and an empty string otherwise.
        EXPECT_EQ(readBytes(thesis) + savedFileOf(link), c.followed ? "log" + thesis : "Arbeit");
    }
}

TEST(IniFiles, AFailedSaveOfSeveralFilesLeavesEveryFileAndBackupAsItWas) {
    TempDir t, other;
    const std::string alias = other.file("alias"), big(500, 'x');
    // alias reaches t.dir through another path, so two different-looking paths can name one file.
    fs::create_directory_symlink(t.dir, alias);  // a second name of the folder
    const struct {
        const char *what, *secondName, *copy;  // secondName: a hard link "m" of the log or the copy
        std::string copyBytes;
        std::size_t failed;
        SaveResult result;
    } cases[] = {
        {"full disk", "", "a.rtf", big, 1, SaveResult::WriteFailed},
        {"full disk in place", "a.rtf", "a.rtf", big, 1, SaveResult::WriteFailed},
        {"copy is the log", "a.i2p", "m", "neu", 1, SaveResult::CannotCreate},
        {"one file in two folders", "a.i2p", "a.rtf", "neu", 3, SaveResult::CannotCreate},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& e : fs::directory_iterator(t.dir)) fs::remove(e.path());
        for (const char* name : {"a.i2p", "a.~i2p", "a.rtf", "a.~rtf"}) writeBytes(t.file(name), name);
        // m is a hard link to the log or to the copy, depending on the case.
        if (*c.secondName) fs::create_hard_link(t.file(c.secondName), t.file("m"));
        std::vector<FileWrite> files = {{t.file("a.i2p"), "neu", t.file("a.~i2p")},
                                        {t.file(c.copy), c.copyBytes, t.file("a.~rtf")}};
        // Case three adds the same file under two paths, "n" and "alias/n". The index 3 reported
        // as failed is that second path.
        if (c.failed == 3) files.insert(files.end(), {{t.file("n"), "1", ""}, {alias + "/n", "2", ""}});
        const Files before = filesIn(t.dir);
        // The comma expression builds a temporary 200-byte limit that lasts until the end of the
        // full expression. It covers saveFiles and is restored before the checks. The 500-byte
        // copy exceeds it while "neu" fits.
        const SaveOutcome out = (FileSizeLimit(200), saveFiles(files));
        EXPECT_EQ(std::tie(out.result, out.failed), std::tie(c.result, c.failed));
        // Even the log written before the failing entry, and every backup, must be back to its
        // earlier bytes.
        EXPECT_EQ(filesIn(t.dir), before);
    }
}

TEST(IniFiles, LongNamesAndRacingSavesLeaveOnlyTheFileAndItsBackup) {
    TempDir t;
    // 251 plus ".kvo" is 255 bytes, the usual file name limit. A helper name made by appending to
    // it would be too long, yet the save must still work and leave no extra files.
    const std::string name = std::string(251, 'n') + ".kvo";
    auto saves = [&](int n) {
        for (int i = 0; i < n; ++i)
            saveFile(t.file("a.kvo"), "neu", t.file("a.~kvo")), saveFile(t.file(name), "");
    };
    // Two processes save the same files 300 times each at once. Afterwards only the files and the
    // backup may exist. The backup holds "neu" because earlier saves already wrote "neu".
    const pid_t child = ::fork();
    if (child == 0) saves(300), ::_exit(0);
    saves(300);
    ASSERT_EQ(::waitpid(child, nullptr, 0), child);
    EXPECT_EQ(filesIn(t.dir), (Files{{"a.kvo", "neu"}, {"a.~kvo", "neu"}, {name, ""}}));
}

TEST(IniFiles, TenMegabyteFile) {
    TempDir t;
    const std::string path = t.file("big.kvo");
    std::string bytes;
    bytes.reserve(10u << 20);
    std::mt19937 rng(7);
    int n = 0;
    while (bytes.size() < (10u << 20)) {
        // n % 997 repeats section names, so most later sections duplicate earlier ones, and only
        // the first section of a name counts.
        bytes += "[Sektion" + std::to_string(n % 997) + "]\r\nSchluessel" + std::to_string(n) + "=" +
                 std::to_string(rng()) + "\r\n";
        // A run of one byte at or above 0x80 is never valid UTF-8, so the file must be treated as
        // Windows-1252 and its bytes kept.
        if (n % 50 == 0) bytes += std::string(200, static_cast<char>(0x80 | (n & 0x7F))) + "\r\n";
        ++n;
    }
    bytes += "[Monitor]\r\nAutosicherung=1\r\n";
    writeBytes(path, bytes);
    ini::IniFile f(path);
    EXPECT_TRUE(f.existed());
    EXPECT_EQ(f.readInteger("monitor", "autosicherung", 0), 1);
    // Sektion5 first appears at n = 5 together with Schluessel5.
    EXPECT_NE(f.readString("sektion5", "SCHLUESSEL5", "fehlt"), "fehlt");
    f.writeInteger("Monitor", "Autosicherung", 0);
    ASSERT_TRUE(f.updateFile());
    std::string expected = bytes;
    // size - 3 is the "1" just before the final "\r\n".
    expected.replace(expected.size() - 3, 1, "0");
    EXPECT_EQ(readBytes(path), expected);
}

TEST(IniDocument, NamesThatWouldNotReadBackAsThemselvesAreRefused) {
    const std::string text = "[S]\r\nk=1\r\n\r\n[X]\r\nx=2\r\n";
    const struct {
        const char *section, *key;
        bool written;
    } cases[] = {
        {"S", "[X]", false},  {"S", "[X", false},  {"S", "a=b", false}, {"S", ";k", false},
        {"S", "k\nx", false}, {"S", "k\r", false}, {"S\n", "k", false}, {"S\r\nT", "k", false},
        {"S", "k[X]", true},  {"a]b", "k", true},  {"[T]", "k", true},  {"S", "k;", true},
        {" S ", " k ", true}, {"S", "Weiß", true},
    };
    // Refused names are those that would read back as a header, split at '=', start a comment, or
    // contain a line break. Names with '[' later in the key, ']' or '[T]' in a section name, a
    // trailing ';', or padding blanks are accepted.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.section) + "/" + c.key);
        IniDocument doc = IniDocument::parse(text);
        EXPECT_EQ(doc.writeString(c.section, c.key, "v"), c.written);
        if (!c.written) {
            // Nothing is written, whatever the number of tries.
            EXPECT_FALSE(doc.writeString(c.section, c.key, "v"));
            EXPECT_EQ(doc.serialize(), text);
            continue;
        }
        const IniDocument back = IniDocument::parse(doc.serialize());
        EXPECT_EQ(back.readString(c.section, c.key, "-"), "v");
        EXPECT_EQ(back.readString("X", "x", "-"), "2");
        // " k " trims to "k", so that write replaces k's value; every other accepted key leaves k
        // at "1".
        EXPECT_EQ(back.readString("S", "k", "-"), std::string(c.key) == " k " ? "v" : "1");
    }
    // The profile function reports a refused name.
    TempDir t;
    EXPECT_FALSE(ini::WritePrivateProfileString("S", "a=b", "v", t.file("p.ini")));
    // A refused name creates no file at all.
    EXPECT_FALSE(fs::exists(t.file("p.ini")));
}

TEST(IniFiles, FilesAboveSixteenMegabytesAreUnreadable) {
    TempDir t;
    const std::string path = t.file("huge.kvo");
    // Tries exactly the size limit and one byte more.
    for (const std::uintmax_t size :
         {std::uintmax_t(ini::kMaxIniFileSize), std::uintmax_t(ini::kMaxIniFileSize + 1)}) {
        const bool readable = size <= ini::kMaxIniFileSize;
        SCOPED_TRACE(size);
        writeBytes(path, "[A]\nk=1\n");
        fs::resize_file(path, size);  // sparse: the rest reads as zero bytes
        EXPECT_EQ(ini::GetPrivateProfileString("A", "k", "def", path), readable ? "1" : "def");
        ini::IniDocument doc;
        // loadFile reports whether the file was read.
        EXPECT_EQ(ini::loadFile(path, doc), readable);
        // An unreadable file is never replaced.
        ini::IniFile f(path);
        f.writeString("A", "k", "2");
        // updateFile fails for an unreadable file. The size check below shows that the file was
        // left as it was.
        EXPECT_EQ(f.updateFile(), readable);
        EXPECT_EQ(ini::GetPrivateProfileString("A", "k", "def", path), readable ? "2" : "def");
        EXPECT_EQ(fs::file_size(path), size);
    }
}
