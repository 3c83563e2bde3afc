// Configuration and project files: real files in a fresh temporary folder per test.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <random>
#include <tuple>

#include "accessdenied.h"
#include "configfile.h"
#include "dialogseam.h"
#include "inifile.h"
#include "projectsettings.h"

namespace fs = std::filesystem;

namespace {

// Host stands in for the windows: each array is indexed by Form, with 0 as the main window and 1,
// 2, 3 as the Scan, Bus and Memory tools, going by the [Forms] key order in FormsRoundTrip. The
// start values differ from window to window and from what a load writes, so a test can tell
// whether a load moved or sized a window.
struct Host : ProjectFileHost {
    int left[4] = {100, 10, 20, 30};
    int top[4] = {110, 11, 21, 31};
    int width[4] = {800, 0, 0, 0};
    int height[4] = {600, 0, 0, 0};
    bool visible[4] = {true, false, false, false};
    bool checked[4] = {false, false, false, false};
    // Counts every setToolChecked call, so a test can prove that a refused load touched no tool
    // state at all.
    int checkCalls = 0;
    // serial is written as the Analyzer= value under [Version]: serial "5678" gives
    // "Analyzer=5678".
    std::string cfg, dir, project, serial = "----";

    int formLeft(Form f) const override { return left[f]; }
    int formTop(Form f) const override { return top[f]; }
    int formWidth(Form f) const override { return width[f]; }
    int formHeight(Form f) const override { return height[f]; }
    bool formVisible(Form f) const override { return visible[f]; }
    void setFormLeft(Form f, int v) override { left[f] = v; }
    void setFormTop(Form f, int v) override { top[f] = v; }
    void setFormWidth(Form f, int v) override { width[f] = v; }
    void setFormHeight(Form f, int v) override { height[f] = v; }
    // The comma operator both stores the state and counts the call in one statement.
    void setToolChecked(Form f, bool c) override { checked[f] = c, ++checkCalls; }
    std::string configPath() const override { return cfg; }
    std::string projectDir() const override { return dir; }
    std::string projectPath() const override { return project; }
    void setProjectPath(const std::string& p) override { project = p; }
    std::string shortSerial() const override { return serial; }
    std::array<int, 4> screen{};  // left, top, width, height; no width: none known
    // Reports a screen only when its width is positive, so with the all-zero default the reader is
    // told that no screen area is known.
    bool screenArea(int& l, int& t, int& w, int& h) const override {
        l = screen[0], t = screen[1], w = screen[2], h = screen[3];
        return w > 0;
    }
};

// std::tie yields a tuple of references to every listed field, so comparing two of these tuples
// compares field by field with operator==. A field that is added to TProjectSettings but not
// listed here is left out of every sameSettings check.
auto fields(const TProjectSettings& s) {
    return std::tie(s.DataDir, s.AutoSaveProject, s.ProbeMaster, s.ProbeBlue, s.ProbeWhite, s.ProbeRed,
                    s.PosInputLogic, s.LogicLevel, s.ClockDivider, s.TriggerMode, s.BusFilter, s.DataFilter,
                    s.DataFilterSwitches, s.AttributeMode, s.StyleDefault, s.StyleNak, s.StyleError,
                    s.StylePort, s.ColorBackground, s.ColorText, s.ColorStartStop, s.ColorDevAddr,
                    s.ColorSubAddr, s.ColorFromMaster, s.ColorToMaster, s.AttributeEnable, s.LogAutoSave,
                    s.MasterClockHz, s.ScanFrom, s.ScanTo, s.BusDevAddr, s.BusSubBytes, s.BusSubAddr,
                    s.BusDataBytes, s.BusSendData, s.MemDevAddr, s.MemTwoSubBytes, s.MemBytes, s.MemType,
                    s.MemWritePage, s.MemHex, s.PortName, s.BaudRate);
}
bool sameSettings(const TProjectSettings& a, const TProjectSettings& b) {
    return fields(a) == fields(b);
}

// Every field away from its built-in value.
TProjectSettings unusualSettings() {
    // Starts from the default-constructed value, so any field not assigned below would keep its
    // built-in value and weaken the round-trip checks.
    TProjectSettings s;
    s.DataDir = "/daten/Projekt Ä/";
    s.AutoSaveProject = 0;
    s.ProbeMaster = 2, s.ProbeBlue = 2, s.ProbeWhite = 2, s.ProbeRed = 1, s.PosInputLogic = 1,
    s.LogicLevel = 4;
    s.ClockDivider = 3, s.TriggerMode = 3, s.BusFilter = 7, s.DataFilter = 0xA5, s.DataFilterSwitches = 0x1A;
    s.AttributeMode = 2, s.StyleDefault = 1, s.StyleNak = -1, s.StyleError = 0, s.StylePort = 3;
    s.ColorBackground = 0x123456, s.ColorText = 0x010203, s.ColorStartStop = 0xABCDEF,
    s.ColorDevAddr = 0x00FF00;
    s.ColorSubAddr = 0x111111, s.ColorFromMaster = 0x222222, s.ColorToMaster = 0x333333;
    s.AttributeEnable = 0x1A5, s.LogAutoSave = 1, s.MasterClockHz = 400000;
    s.ScanFrom = 0x20, s.ScanTo = 200, s.BusDevAddr = 0xA1, s.BusSubBytes = 2, s.BusSubAddr = 0x1234;
    s.BusDataBytes = 16;
    // Byte i is 0xF0 - 7*i, from 0xF0 down to 0x87 for i = 15, so no two bytes match and a shifted
    // or truncated send buffer shows up.
    for (int i = 0; i < 16; ++i) s.BusSendData[i] = static_cast<std::uint8_t>(0xF0 - i * 7);
    s.MemDevAddr = 0xAE, s.MemTwoSubBytes = 1, s.MemBytes = 32768, s.MemType = 2, s.MemWritePage = 16,
    s.MemHex = 0;
    return s;
}

// Binary mode keeps the CR LF pairs exactly as written; a file that cannot be opened reads as an
// empty string.
std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The temporary stream is flushed and closed at the end of the statement, so the file is complete
// before the next call reads it.
void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// The smallest project the loader accepts: one key in each of [Config], [Probe], [Analyzer] and
// [Monitor]. FilesWithoutRequiredKeysAreSetAside shows that the file is refused without the last
// line. Because it ends inside [Monitor], text appended to it lands in that section.
const char* kRequired =
    "[Config]\r\nDatenverzeichnis=\r\n[Probe]\r\nLogikpegel=2\r\n[Analyzer]\r\nBustakt=1\r\n"
    "[Monitor]\r\nAutosicherung=0\r\n";

class ConfigFile : public ::testing::Test {
  protected:
    fs::path root;
    Host host;
    // Each dialog request in the order it was made; tests count and inspect these in place of real
    // boxes.
    std::vector<dialogs::Request> asked;

    // The folder name is built from two random_device draws so that runs sharing the temp
    // directory do not collide. ProjectSettings is global, so it is reset before every test.
    void SetUp() override {
        std::random_device rd;
        root = fs::temp_directory_path() / ("kevo-cfg-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(root / "Data");
        host.cfg = (root / "kevo.cfg").string();
        // The trailing slash is part of the project directory and appears verbatim in the
        // Verzeichnis= line of the configuration.
        host.dir = (root / "Data").string() + "/";
        resetProjectSettings();
        // Every dialog is answered with Cancel so that no test waits on a box; the request is kept
        // for checking.
        dialogs::setResponder([this](const dialogs::Request& r) {
            asked.push_back(r);
            return dialogs::Response{dialogs::mrCancel, {}};
        });
    }
    // The responder is cleared before the global reset. remove_all takes an error_code so that a
    // folder left read-only cannot throw out of teardown.
    void TearDown() override {
        dialogs::setResponder(nullptr);
        resetProjectSettings();
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    std::string file(const std::string& name) const { return (root / name).string(); }
    std::string project(const std::string& name) const { return (root / "Data" / name).string(); }
    // Counts regular files anywhere under the root, including the configuration file beside Data;
    // folders are not counted.
    std::size_t fileCount() const {
        std::size_t n = 0;
        for (auto& e : fs::recursive_directory_iterator(root)) n += e.is_regular_file();
        return n;
    }
    // Expects exactly one dialog: the project write error with a single Cancel button and -1/-1 as
    // position. An ASSERT failing here only leaves this helper; the calling test goes on.
    void expectErrorBox() {
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(asked[0].caption, "Fehler");
        EXPECT_EQ(asked[0].text, "Projektdatei konnte nicht geschrieben werden");
        EXPECT_EQ(asked[0].type, dialogs::MsgType::Error);
        EXPECT_EQ(asked[0].buttons, unsigned(dialogs::mbCancel));
        EXPECT_EQ(asked[0].buttonCaptions, std::vector<std::string>{"Abbrechen"});
        EXPECT_EQ(asked[0].x, -1);
        EXPECT_EQ(asked[0].y, -1);
    }
};

}  // namespace

// An empty name and a name that does not exist behave alike: the stale project path is cleared,
// settings keep their built-in values, no window is moved, no tool is checked and no file, not
// even a configuration, is created.
TEST_F(ConfigFile, StartWithoutAnyFileKeepsBuiltInValues) {
    host.project = "stale";
    LoadProjectFile("", host);
    EXPECT_EQ(host.project, "");
    EXPECT_TRUE(sameSettings(ProjectSettings, TProjectSettings()));
    EXPECT_EQ(host.left[0], 100);
    EXPECT_EQ(host.checkCalls, 0);
    LoadProjectFile(project("fehlt.kvo"), host);
    EXPECT_EQ(host.project, "");
    EXPECT_TRUE(sameSettings(ProjectSettings, TProjectSettings()));
    EXPECT_EQ(fileCount(), 0u);
}

TEST_F(ConfigFile, SaveAndLoadRoundTripWithFileLayout) {
    ProjectSettings = unusualSettings();
    ProjectSettings.PortName = "COM4";
    ProjectSettings.BaudRate = 921600;
    host.serial = "5678";
    const std::string a = project("a.kvo");
    ASSERT_TRUE(SaveProjectFile(a, host));
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(host.project, a);

    const std::string cfg = readBytes(host.cfg);
    // Everything before [Config] is the configuration's own header: the project folder and file
    // under [Projekt], then the port and baud rate under [RAFU], each section followed by a blank
    // line.
    EXPECT_EQ(cfg.substr(0, cfg.find("[Config]")),
              "[Projekt]\r\nVerzeichnis=" + host.dir + "\r\nDatei=" + a +
                  "\r\n\r\n[RAFU]\r\nPort=COM4\r\nBaudrate=921600\r\n\r\n");
    const std::string text = readBytes(a);
    std::size_t last = 0;
    // The sections must all be present and in this order; each later one must be found at or after
    // the previous one.
    for (const char* sec : {"[Forms]", "[Version]", "[Config]", "[Probe]", "[Analyzer]", "[Monitor]",
                            "[Master]", "[Bustool]", "[Speichertool]"}) {
        const std::size_t at = text.find(sec);
        ASSERT_NE(at, std::string::npos) << sec;
        // at + 1 > last is at >= last, so with last starting at 0 the first section may sit at
        // offset 0.
        EXPECT_GT(at + 1, last) << sec;
        last = at;
    }
    EXPECT_NE(text.find("[Version]\r\nPC=KEVO Projekt V1.0\r\nAnalyzer=5678\r\n"), std::string::npos);
    EXPECT_NE(text.find("Negative Acknowledge=-1\r\n"), std::string::npos);
    EXPECT_NE(text.find("Wei\xDF (Probe 6)=2\r\n"),
              std::string::npos);  // Windows-1252 like the Windows program
    // Port name and baud rate are kept in the configuration only, never in the project file.
    EXPECT_EQ(text.find("PortName"), std::string::npos);
    EXPECT_EQ(text.find("[RAFU]"), std::string::npos);

    const TProjectSettings saved = ProjectSettings;
    resetProjectSettings();
    ProjectSettings.PortName = "COM9";  // the link values are not read from a project
    LoadProjectFile(a, host);
    EXPECT_EQ(host.project, a);
    TProjectSettings expected = saved;
    expected.PortName = "COM9";
    // The saved 921600 does not come back: the expected baud rate is 0, as the reset left it.
    expected.BaudRate = 0;
    EXPECT_TRUE(sameSettings(ProjectSettings, expected));
    LoadProjectFile("", host);  // the configuration written beside it holds the built-in values
    // No "!" copy: the configuration read back was accepted, not set aside.
    EXPECT_FALSE(fs::exists(file("kevo.!cfg")));
    expected = TProjectSettings();
    expected.PortName = "COM9";
    EXPECT_TRUE(sameSettings(ProjectSettings, expected));
}

// Each missing key falls back to a default of its own, which for some keys differs from the
// TProjectSettings value, as the three comments below compare.
TEST_F(ConfigFile, MissingKeysTakeTheirOwnDefaults) {
    const std::string a = project("a.kvo");
    writeBytes(a, kRequired);
    // Filled before the load so that the missing Sendedaten key is seen to leave the buffer alone
    // rather than clearing it.
    ProjectSettings.BusSendData.fill(0x5A);
    LoadProjectFile(a, host);
    EXPECT_EQ(host.project, a);
    const TProjectSettings& s = ProjectSettings;
    EXPECT_EQ(s.TriggerMode, 0);          // built-in 1
    EXPECT_EQ(s.AttributeEnable, 0x100);  // built-in 0x7F
    EXPECT_EQ(s.MemWritePage, 0);         // built-in 1
    EXPECT_EQ(s.LogAutoSave, 0);          // from the file
    EXPECT_EQ(s.LogicLevel, 2);
    EXPECT_EQ(s.ClockDivider, 1);
    EXPECT_EQ(s.StyleDefault, -1);
    EXPECT_EQ(s.ColorBackground, 0xF0FBFFu);
    EXPECT_EQ(s.MasterClockHz, 100000);
    EXPECT_EQ(s.BusSendData[15], 0x5A);  // no Sendedaten: unchanged
    // No [Forms]: the main window keeps its place, the tools go to 25/25 unchecked.
    EXPECT_EQ(host.left[0], 100);
    EXPECT_EQ(host.width[0], 800);
    // Tool windows without a [Forms] entry are placed at 25/25 while the main window keeps its
    // place and size.
    EXPECT_EQ(host.left[1], 25);
    EXPECT_EQ(host.top[3], 25);
    EXPECT_FALSE(host.checked[1] || host.checked[2] || host.checked[3]);
}

TEST_F(ConfigFile, StyleBytesAndSendData) {
    ProjectSettings.StyleDefault = -1;
    for (int i = 0; i < 16; ++i) ProjectSettings.BusSendData[i] = static_cast<std::uint8_t>(i);
    const std::string a = project("a.kvo");
    ASSERT_TRUE(SaveProjectFile(a, host));
    ini::IniDocument doc;
    ASSERT_TRUE(ini::loadFile(a, doc));
    // The style is stored as a signed number and the send buffer as 32 uppercase hex digits, two
    // per byte.
    EXPECT_EQ(doc.readString("Monitor", "Schrifttype", ""), "-1");
    EXPECT_EQ(doc.readString("Bustool", "Sendedaten", ""), "000102030405060708090A0B0C0D0E0F");

    // Builds kRequired plus Schrifttype, which falls into its trailing [Monitor] section, then a
    // [Bustool] section with the given send data. The buffer is preset to 0xEE so untouched bytes
    // stay visible.
    auto loadWith = [&](const std::string& style, const std::string& send) {
        std::string text = kRequired;
        text += "Schrifttype=" + style + "\r\n[Bustool]\r\nSendedaten=" + send + "\r\n";
        writeBytes(a, text);
        ProjectSettings.BusSendData.fill(0xEE);
        LoadProjectFile(a, host);
    };
    // The style is reduced to a signed byte: 255 is 0xFF, which is -1.
    loadWith("255", "");
    EXPECT_EQ(ProjectSettings.StyleDefault, -1);
    EXPECT_EQ(ProjectSettings.BusSendData[0], 0xEE);  // empty: unchanged
    // 0x102 keeps only its low byte 0x02, giving style 2. Lowercase hex is accepted, and "ab01"
    // fills two bytes and leaves byte 2 at 0xEE.
    loadWith("0x102", "ab01");
    EXPECT_EQ(ProjectSettings.StyleDefault, 2);
    EXPECT_EQ(ProjectSettings.BusSendData[0], 0xAB);
    EXPECT_EQ(ProjectSettings.BusSendData[1], 0x01);
    EXPECT_EQ(ProjectSettings.BusSendData[2], 0xEE);
    // "0102z3040" yields 01 and 02, then stops at "z3". 128 becomes -128 as a signed byte and
    // falls back to -1.
    loadWith("128", "0102z3040");  // only the bytes before the junk convert; -128 is no style
    EXPECT_EQ(ProjectSettings.StyleDefault, -1);
    EXPECT_EQ(ProjectSettings.BusSendData[1], 0x02);
    EXPECT_EQ(ProjectSettings.BusSendData[2], 0xEE);
    loadWith("-1", std::string(40, '7'));  // longer than 16 bytes: the first 16
    for (auto b : ProjectSettings.BusSendData) EXPECT_EQ(b, 0x77);
    // "123" gives one byte, 0x12; the lone trailing digit is dropped.
    loadWith("99999999999", "123");  // no 32-bit number: default; odd digit count: one byte
    EXPECT_EQ(ProjectSettings.StyleDefault, -1);
    EXPECT_EQ(ProjectSettings.BusSendData[0], 0x12);
    EXPECT_EQ(ProjectSettings.BusSendData[1], 0xEE);
}

// Only the main window stores a size; the tools store position and a Visible flag.
TEST_F(ConfigFile, FormsRoundTrip) {
    host.left[0] = -5, host.top[0] = 7, host.width[0] = 1024, host.height[0] = 700;
    host.left[1] = 300, host.top[1] = 301, host.visible[1] = true;
    host.left[2] = 400, host.top[2] = 401, host.visible[2] = false;
    host.left[3] = 500, host.top[3] = 501, host.visible[3] = true;
    const std::string a = project("a.kvo");
    ASSERT_TRUE(SaveProjectFile(a, host));
    EXPECT_NE(
        readBytes(a).find("[Forms]\r\nXPos=-5\r\nYPos=7\r\nWidth=1024\r\nHeight=700\r\nScan-XPos=300\r\n"
                          "Scan-YPos=301\r\nScan-Visible=1\r\nBus-XPos=400\r\nBus-YPos=401\r\n"
                          "Bus-Visible=0\r\nMemory-XPos=500\r\nMemory-YPos=501\r\nMemory-Visible=1\r\n"),
        std::string::npos);

    // A second host that shares only the configuration path. Its tool 2 starts checked to show
    // that the load sets every tool's check from the file rather than only turning checks on.
    Host other;
    other.cfg = host.cfg;
    other.checked[2] = true;
    LoadProjectFile(a, other);
    EXPECT_EQ(other.left[0], -5);
    EXPECT_EQ(other.top[0], 7);
    EXPECT_EQ(other.width[0], 1024);
    EXPECT_EQ(other.height[0], 700);
    EXPECT_EQ(other.left[2], 400);  // a hidden window is placed too
    EXPECT_EQ(other.top[2], 401);
    EXPECT_EQ(other.left[3], 500);
    EXPECT_TRUE(other.checked[1]);
    EXPECT_FALSE(other.checked[2]);
    EXPECT_TRUE(other.checked[3]);
    EXPECT_FALSE(other.visible[1]);  // showing is the caller's job
}

// Saving under the empty name writes the settings into the configuration file itself. The previous
// configuration is kept as kevo.~cfg, and the hand-written comment and [RAFU] section stay at the
// top with only the port value replaced.
TEST_F(ConfigFile, DefaultProjectLivesInTheConfigurationFile) {
    writeBytes(host.cfg, "; von Hand\r\n[RAFU]\r\nPort=COM1\r\n");
    ProjectSettings = unusualSettings();
    ProjectSettings.PortName = "COM2";
    ASSERT_TRUE(SaveProjectFile("", host));
    EXPECT_EQ(host.project, "");
    EXPECT_EQ(readBytes(file("kevo.~cfg")), "; von Hand\r\n[RAFU]\r\nPort=COM1\r\n");
    ini::IniDocument doc;
    ASSERT_TRUE(ini::loadFile(host.cfg, doc));
    EXPECT_EQ(doc.readString("Projekt", "Datei", "x"), "");
    EXPECT_EQ(doc.readString("RAFU", "Port", ""), "COM2");
    EXPECT_EQ(doc.readString("Version", "PC", ""), "KEVO Projekt V1.0");
    // rfind with position 0 matches only at the very start, so this checks that the file begins
    // with these lines.
    EXPECT_TRUE(readBytes(host.cfg).rfind("; von Hand\r\n[RAFU]\r\nPort=COM2\r\n", 0) == 0);

    const TProjectSettings saved = ProjectSettings;
    resetProjectSettings();
    // Loading the empty name reads the settings back out of the configuration; port name and baud
    // rate are not taken from it and keep their reset values.
    LoadProjectFile("", host);
    EXPECT_EQ(host.project, "");
    TProjectSettings expected = saved;
    expected.PortName = "";
    expected.BaudRate = 0;
    EXPECT_TRUE(sameSettings(ProjectSettings, expected));
}

// An existing project is moved to the "~" name, replacing an older "~" file, before the new one is
// written. The configuration then names the saved file.
TEST_F(ConfigFile, SaveOverExistingLeavesTheOldFileAsTilde) {
    const std::string a = project("a.kvo");
    writeBytes(a, "alt");
    writeBytes(project("a.~kvo"), "ganz alt");
    ProjectSettings.ScanFrom = 33;
    ASSERT_TRUE(SaveProjectFile(a, host));
    EXPECT_EQ(readBytes(project("a.~kvo")), "alt");
    EXPECT_EQ(host.project, a);
    EXPECT_EQ(ini::GetPrivateProfileString("Projekt", "Datei", "", host.cfg), a);
    EXPECT_FALSE(fs::exists(file("kevo.~cfg")));  // a project save makes no copy of the configuration
    // After a second save the "~" file holds the first save's output, which has the same content
    // and so puts "von Adresse=33" at the same offset.
    ASSERT_TRUE(SaveProjectFile(a, host));
    EXPECT_EQ(readBytes(project("a.~kvo")).find("von Adresse=33"), readBytes(a).find("von Adresse=33"));
    EXPECT_NE(readBytes(project("a.~kvo")).find("von Adresse=33"), std::string::npos);

    // A link at the "~" name stays, and so does the file it names; the copy takes the next name.
    writeBytes(file("fremd"), "fremd");
    // With a link at a.~kvo, the backup goes to the next free name, a.~~kvo, and neither the link
    // nor its target is written.
    fs::remove(project("a.~kvo"));
    fs::create_symlink(file("fremd"), project("a.~kvo"));
    const std::string before = readBytes(a);
    ASSERT_TRUE(SaveProjectFile(a, host));
    EXPECT_TRUE(fs::is_symlink(project("a.~kvo")) && readBytes(file("fremd")) == "fremd");
    EXPECT_EQ(readBytes(project("a.~~kvo")), before);
}

// With only the "~" copy present, a load moves it into place as a.kvo and reads it; no "~" file
// remains.
TEST_F(ConfigFile, VanishedFileIsRestoredFromTilde) {
    const std::string a = project("a.kvo");
    writeBytes(project("a.~kvo"), std::string(kRequired) + "Darstellung=2\r\n");
    LoadProjectFile(a, host);
    EXPECT_EQ(host.project, a);
    EXPECT_EQ(ProjectSettings.AttributeMode, 2);
    EXPECT_FALSE(fs::exists(project("a.~kvo")));
    EXPECT_EQ(readBytes(a), std::string(kRequired) + "Darstellung=2\r\n");
}

// Both files lack the required [Monitor] Autosicherung key, so both are set aside under "!" names,
// with one more "!" for each name already taken. The project path is cleared, the built-in
// settings kept and no tool state touched.
TEST_F(ConfigFile, FilesWithoutRequiredKeysAreSetAside) {
    const std::string a = project("a.kvo");
    const std::string bad =
        "[Config]\r\nDatenverzeichnis=\r\n[Probe]\r\nLogikpegel=2\r\n[Analyzer]\r\nBustakt=1\r\n";
    const std::string badTilde = bad + "[Monitor]\r\nDarstellung=1\r\n";
    writeBytes(a, bad);
    writeBytes(project("a.~kvo"), badTilde);
    host.project = "x";
    LoadProjectFile(a, host);
    EXPECT_EQ(host.project, "");
    EXPECT_EQ(readBytes(project("a.!kvo")), bad);
    EXPECT_EQ(readBytes(project("a.!!kvo")), badTilde);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_FALSE(fs::exists(project("a.~kvo")));
    EXPECT_TRUE(sameSettings(ProjectSettings, TProjectSettings()));
    EXPECT_EQ(host.checkCalls, 0);

    // A valid "~" copy takes the damaged file's place; an older "!" file is kept.
    writeBytes(a, bad);
    writeBytes(project("a.~kvo"), std::string(kRequired) + "Darstellung=1\r\n");
    LoadProjectFile(a, host);
    EXPECT_EQ(host.project, a);
    EXPECT_EQ(ProjectSettings.AttributeMode, 1);
    EXPECT_EQ(readBytes(project("a.!kvo")), bad);
    EXPECT_EQ(readBytes(project("a.!!kvo")), badTilde);
    EXPECT_EQ(readBytes(project("a.!!!kvo")), bad);
    EXPECT_FALSE(fs::exists(project("a.~kvo")));
}

// The restore fails because a folder holds the name, so the load is refused: the project path is
// cleared, settings stay built-in and the "~" file stays.
TEST_F(ConfigFile, FailedRestoreKeepsTheTildeFile) {
    const std::string a = project("a.kvo");
    fs::create_directory(a);  // the file's name is taken by a folder: the copy cannot be made
    writeBytes(project("a.~kvo"), kRequired);
    host.project = "x";
    LoadProjectFile(a, host);
    EXPECT_EQ(host.project, "");
    EXPECT_EQ(readBytes(project("a.~kvo")), kRequired);
    EXPECT_TRUE(fs::is_directory(a));
    // The one file is the "~" copy; neither a partial copy nor a configuration was written.
    EXPECT_EQ(fileCount(), 1u);  // no temporary file left behind
    EXPECT_TRUE(sameSettings(ProjectSettings, TProjectSettings()));
}

// Junk of every kind: binary bytes, a key without "=", an empty key name, a doubled bracket,
// high-byte names and an empty hex number. Then 10 MiB (10u << 20) of pseudo-random bytes from a
// fixed seed, so every run reads the same data, and finally a valid section at the very end.
TEST_F(ConfigFile, BadInputLoadsWithDefaults) {
    const std::string a = project("a.kvo");
    std::string text("\x00\x01\xFF\xFE garbage\r\n", 14);
    text += kRequired;
    text += "Attribute\r\nSchrifttype=99999999999\r\n=5\r\n[[Bustool]\r\n\x80\x81=\x90\r\nHintergrund=0x\r\n";
    text += "[Speichertool]\r\nDatenbytes=0x8000\r\nSchreibpage=lots\r\n";
    std::mt19937 rng(3);
    while (text.size() < (10u << 20)) text += static_cast<char>(rng());
    text += "\r\n[Master]\r\nSCL-Takt=50000\r\n";
    writeBytes(a, text);
    LoadProjectFile(a, host);
    EXPECT_EQ(host.project, a);
    EXPECT_EQ(ProjectSettings.AttributeEnable, 0x100);  // "Attribute" without "=" is no key
    EXPECT_EQ(ProjectSettings.StyleDefault, -1);
    EXPECT_EQ(ProjectSettings.ColorBackground, 0xF0FBFFu);
    // Hex values are accepted, while "lots" falls back to the key's own default of 0 and the bare
    // "0x" to the default background colour.
    EXPECT_EQ(ProjectSettings.MemBytes, 0x8000);
    EXPECT_EQ(ProjectSettings.MemWritePage, 0);
    EXPECT_EQ(ProjectSettings.LogicLevel, 2);
    EXPECT_EQ(readBytes(a), text);  // reading changes nothing
}

// Values no window can produce are brought within the windows' ranges by the reader.
TEST_F(ConfigFile, ValuesBeyondTheWindowsAreBoundedOnReading) {
    using S = TProjectSettings;
    // Each row holds the file lines to add, the field they set, and the value expected after the
    // reader bounds it.
    const std::tuple<const char*, std::int32_t S::*, std::int32_t> rows[] = {
        {"[Speichertool]\r\nDatenbytes=2000000000", &S::MemBytes, 65536},
        {"[Speichertool]\r\nBaustein=416", &S::MemDevAddr, 255},
        {"[Speichertool]\r\nBaustein=-96", &S::MemDevAddr, 0},
        {"[Bustool]\r\nvon Adresse=0x11", &S::ScanFrom, 0x10},
        {"[Bustool]\r\nbis Adresse=0xF4", &S::ScanTo, 0xEE},
        {"[Bustool]\r\nBaustein=416", &S::BusDevAddr, 239},
        {"[Bustool]\r\nSubbytes=7", &S::BusSubBytes, 0},
        {"[Bustool]\r\nSubadresse=0x1234", &S::BusSubAddr, 0x34},  // 1-byte width
        {"[Bustool]\r\nSubbytes=2\r\nSubadresse=0x12345", &S::BusSubAddr, 0xFFFF},
        {"[Bustool]\r\nDatenbytes=2000000000", &S::BusDataBytes, 16},
        {"", &S::BaudRate, 9600},  // Baudrate=1 as the configuration's link section gave it
        // Each value as the settings dialog shows it.
        {"[Probe]\r\nMaster=5", &S::ProbeMaster, 0},
        {"[Probe]\r\nBlau (Probe 7)=3", &S::ProbeBlue, 0},
        {"[Probe]\r\nWei\xDF (Probe 6)=4\r\nRot (Probe 10)=1", &S::ProbeWhite, 0},
        {"[Probe]\r\nWei\xDF (Probe 6)=2", &S::ProbeWhite, 0},  // no Trigger 1 beside it
        {"[Probe]\r\nWei\xDF (Probe 6)=3\r\nBlau (Probe 7)=2\r\nRot (Probe 10)=2", &S::ProbeWhite, 3},
        {"[Probe]\r\nWei\xDF (Probe 6)=3\r\nBlau (Probe 7)=2", &S::ProbeWhite, 0},  // blue alone
        {"[Probe]\r\nRot (Probe 10)=7", &S::ProbeRed, 0},
        {"[Probe]\r\nLogikpegel=9", &S::LogicLevel, 1},
        {"[Analyzer]\r\nBustakt=9", &S::ClockDivider, 0},
        {"[Analyzer]\r\nAufzeichnung=4", &S::TriggerMode, 1},
        {"[Analyzer]\r\nBusfilter=300", &S::BusFilter, 4},
        {"[Analyzer]\r\nDatenfilter=300", &S::DataFilter, 255},
        {"[Analyzer]\r\nDatenfilter=-5", &S::DataFilter, 0},
        {"[Analyzer]\r\nDatenfilter-Schalter=-1", &S::DataFilterSwitches, 0x1A},
        {"[Analyzer]\r\nDatenfilter-Schalter=0x35", &S::DataFilterSwitches, 0x14},
        {"[Monitor]\r\nDarstellung=3", &S::AttributeMode, 0},
        {"[Master]\r\nSCL-Takt=1", &S::MasterClockHz, 1000},
        {"[Master]\r\nSCL-Takt=5000000", &S::MasterClockHz, 1200000},
        {"[Speichertool]\r\nSpeichertyp=7", &S::MemType, 0},
        {"[Speichertool]\r\nSchreibpage=3", &S::MemWritePage, 2},  // never above the stored page
        {"[Speichertool]\r\nSchreibpage=100", &S::MemWritePage, 16},
        {"[Speichertool]\r\nSchreibpage=-4", &S::MemWritePage, 1},
        {"[Speichertool]\r\nHexadezimal=5", &S::MemHex, 1},
        {"[Speichertool]\r\n2 Subbytes=-1", &S::MemTwoSubBytes, 1},
        {"[Speichertool]\r\nDatenbytes=0", &S::MemBytes, 256},
        {"[Bustool]\r\nDatenbytes=0", &S::BusDataBytes, 0},
        {"[Bustool]\r\nvon Adresse=0x80\r\nbis Adresse=0x40", &S::ScanTo, 0x80},
    };
    for (const auto& [lines, field, expected] : rows) {
        resetProjectSettings();
        // BaudRate 1 is set before each load so that the row with empty text shows the link rate
        // being raised to 9600.
        ProjectSettings.BaudRate = 1;
        // Into its section of the required lines, ahead of their key of the same name (the first counts).
        std::string text = kRequired, row = lines + std::string("\r\n");
        // head is the length of the row's first line with its CR LF, its section header. If
        // kRequired has that header, the rest goes right after it, ahead of the same key, and the
        // first one counts. Example: "[Probe]\r\nLogikpegel=9" has head 9 and the header at offset
        // 29, so it is inserted at 38 before Logikpegel=2 and is read as 9, then bounded to 1. An
        // unknown header is appended whole after [Monitor]. The empty row inserts nothing.
        const std::size_t head = row.find('\n') + 1, at = text.find(row.substr(0, head));
        text.insert(at == std::string::npos ? text.size() : at + head,
                    at == std::string::npos ? row : row.substr(head));
        writeBytes(project("a.kvo"), text);
        LoadProjectFile(project("a.kvo"), host);
        // .* reads the field named by the member pointer from the global settings.
        EXPECT_EQ(ProjectSettings.*field, expected) << lines;
    }
    // Both keys fall into [Monitor]: an out-of-range error style reads as -1, and a background of
    // -1 reads as 0xFFFFFF.
    writeBytes(project("a.kvo"), std::string(kRequired) + "Protokollfehler=4\r\nHintergrund=-1\r\n");
    LoadProjectFile(project("a.kvo"), host);
    EXPECT_EQ(ProjectSettings.StyleError, -1);
    EXPECT_EQ(ProjectSettings.ColorBackground, 0xFFFFFFu);
}

// Windows stay on the screen: no larger than it, the title bar on it, a grip of 32 pixels
// beside its edges. A place the program wrote reads back as it was.
TEST_F(ConfigFile, WindowsReadStayOnTheScreen) {
    // A 1920x1080 screen. The memory tool gets a width so that its bound can be worked out.
    host.screen = {0, 0, 1920, 1080};
    host.width[3] = 400;
    writeBytes(project("a.kvo"), std::string("[Forms]\r\nXPos=-5000\r\nYPos=-10\r\nWidth=60000\r\n"
                                             "Height=60000\r\nMemory-XPos=99999\r\nMemory-YPos=5000\r\n") +
                                     kRequired);
    auto placed = [&] {
        return std::vector<int>{host.left[0],   host.top[0],  host.width[0],
                                host.height[0], host.left[3], host.top[3]};
    };
    LoadProjectFile(project("a.kvo"), host);
    // Width 60000 becomes 1920 and height 1080; x -5000 becomes 32 - 1920 = -1888, leaving 32
    // pixels on the screen; y -10 becomes 0, keeping the title bar on it. The memory tool's
    // 99999/5000 become 1888/1048.
    EXPECT_EQ(placed(), std::vector<int>({32 - 1920, 0, 1920, 1080, 1920 - 32, 1080 - 32}));
    // These values already lie within the bounds: 400 of the main window's 700 pixels are on the
    // screen, and the tool's 1800 is below 1888, so they read back unchanged.
    host.left[0] = -300, host.top[0] = 20, host.width[0] = 700, host.height[0] = 500;
    host.left[3] = 1800, host.top[3] = 1000;
    ASSERT_TRUE(SaveProjectFile(project("b.kvo"), host));
    host.left[0] = host.top[0] = host.left[3] = host.top[3] = 0;
    LoadProjectFile(project("b.kvo"), host);
    EXPECT_EQ(placed(), std::vector<int>({-300, 20, 700, 500, 1800, 1000}));
}

// A file made elsewhere, with comments, a backslash path and an unknown key. Saving keeps every
// line and rewrites only the changed value in place, in the file's single-byte encoding.
TEST_F(ConfigFile, WindowsProjectFileKeepsItsLinesOnSave) {
    const std::string a = project("w.kvo");
    const std::string win =
        "; KEVO Projekt\r\n[Config]\r\nDatenverzeichnis=C:\\Daten\\\r\nAutosicherung=1\r\n[Probe]\r\n"
        "; Funktion der wei\xDF"
        "en Probe\r\nWei\xDF (Probe 6)=3\r\nLogikpegel=2\r\nRot (Probe 10)=1\r\n[Analyzer]\r\nBustakt=0\r\n"
        "Eigener Schl\xFCssel=bleibt\r\n[Monitor]\r\nAutosicherung=1\r\n";
    writeBytes(a, win);
    LoadProjectFile(a, host);
    EXPECT_EQ(ProjectSettings.ProbeWhite, 3);
    EXPECT_EQ(ProjectSettings.DataDir, "C:\\Daten\\");
    ProjectSettings.ProbeWhite = 1;
    ASSERT_TRUE(SaveProjectFile(a, host));
    const std::string out = readBytes(a);
    EXPECT_NE(out.find("; KEVO Projekt\r\n"), std::string::npos);
    EXPECT_NE(out.find("; Funktion der wei\xDF"
                       "en Probe\r\nWei\xDF (Probe 6)=1\r\n"),
              std::string::npos);
    EXPECT_NE(out.find("Eigener Schl\xFCssel=bleibt\r\n"), std::string::npos);
    EXPECT_EQ(out.find("Weiß"), std::string::npos);  // still Windows-1252, no UTF-8
    // The file as it was before the save becomes the "~" copy byte for byte.
    EXPECT_EQ(readBytes(project("w.~kvo")), win);
}

TEST_F(ConfigFile, SaveIntoAnImpossiblePlaceShowsTheErrorBox) {
    writeBytes(file("plain"), "x");
    // A parent folder that is a regular file makes the write fail.
    const std::string bad = file("plain") + "/a.kvo";  // a folder that is a regular file
    EXPECT_FALSE(SaveProjectFile(bad, host));
    expectErrorBox();
    // The host's project path takes the new name even though the save failed.
    EXPECT_EQ(host.project, bad);
    // Both files are one save: the configuration file is not written either.
    EXPECT_FALSE(fs::exists(host.cfg));

    asked.clear();
    const std::string a = project("a.kvo");
    ASSERT_TRUE(SaveProjectFile(a, host));
    const std::string gone = file("weg") + "/b.kvo";
    // A save into a folder that does not exist fails the same way and leaves the configuration
    // naming the last good save.
    EXPECT_FALSE(SaveProjectFile(gone, host));
    expectErrorBox();
    EXPECT_EQ(ini::GetPrivateProfileString("Projekt", "Datei", "", host.cfg), a);  // as before

    asked.clear();
    const std::size_t files = fileCount();
    CheckConfigFile(host);
    // With a writable configuration, the check adds neither a dialog nor a file, so the sum is
    // unchanged.
    EXPECT_EQ(asked.size() + fileCount(), files);
    ::chmod(host.cfg.c_str(), 0444);
    // The first check on the read-only configuration tells once. With the flag cleared, the
    // following project save succeeds but tells again, which makes two boxes. The next check and
    // the save under the empty name add just one more between them, and that save fails because it
    // would write only the configuration.
    CheckConfigFile(host);
    host.configTroubleTold = false;  // as if it became protected after start-up
    EXPECT_TRUE(SaveProjectFile(project("c.kvo"), host) && asked.size() == 2);
    CheckConfigFile(host);
    EXPECT_FALSE(SaveProjectFile("", host));
    ASSERT_EQ(asked.size(), 3u);
    for (const auto& r : asked) EXPECT_EQ(r.text, "Konfigurationsdatei konnte nicht geschrieben werden");
    // The project file was written despite the configuration error.
    EXPECT_NE(readBytes(project("c.kvo")).find(ProjectFileVersion), std::string::npos);
}

TEST_F(ConfigFile, ReadOnlyProjectFolderOrFileShowsTheErrorBox) {
    // Read-only by its mode bits, which hold for root too.
    const std::string a = project("a.kvo");
    writeBytes(a, kRequired);
    writeBytes(project("a.~kvo"), "alt");
    host.project = a;
    ::chmod((root / "Data").c_str(), 0555);
    // The mode is restored before any assertion, so that a failed check still leaves a folder the
    // teardown can empty.
    const bool ok = SaveProjectFile(a, host);
    ::chmod((root / "Data").c_str(), 0755);
    EXPECT_FALSE(ok);
    expectErrorBox();
    EXPECT_EQ(readBytes(a), kRequired);
    EXPECT_EQ(readBytes(project("a.~kvo")), "alt");
    // The two files are a.kvo and its "~" copy.
    EXPECT_EQ(fileCount(), 2u);  // no configuration file written, no temporary file left

    asked.clear();
    ::chmod(a.c_str(), 0444);
    // A writable folder with a read-only file is refused as well, with the same box.
    EXPECT_FALSE(SaveProjectFile(a, host));
    expectErrorBox();
    EXPECT_EQ(readBytes(a), kRequired);
    EXPECT_EQ(readBytes(project("a.~kvo")), "alt");  // a protected file is not moved either
}

TEST_F(ConfigFile, FailedWriteKeepsOldFileAndTilde) {
    const std::string a = project("a.kvo");
    writeBytes(a, kRequired);
    writeBytes(host.cfg, kRequired);  // a configuration that fits, for the project to fail
    host.project = a;
    // A full disk: no file may grow beyond what the configuration needs (it names the project
    // twice at most) while saving; the project file needs more.
    struct sigaction ignore {
    }, old{};
    // With SIGXFSZ ignored, going past the size limit makes the write fail with an error instead
    // of ending the process.
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGXFSZ, &ignore, &old);
    struct rlimit saved;
    ::getrlimit(RLIMIT_FSIZE, &saved);
    struct rlimit small = saved;
    // The limit is 300 bytes plus the project path twice: room for the configuration but not for
    // the project. It is raised back right after the call, before any assertion.
    small.rlim_cur = 300 + 2 * a.size();
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool ok = SaveProjectFile(a, host);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::sigaction(SIGXFSZ, &old, nullptr);

    EXPECT_FALSE(ok);
    expectErrorBox();
    // Every file as it was: the old project, no "~" copy, the configuration unchanged.
    EXPECT_EQ(readBytes(a), kRequired);
    EXPECT_EQ(readBytes(host.cfg), kRequired);
    EXPECT_EQ(fileCount(), 2u);  // no temporary file left behind
}

TEST_F(ConfigFile, UnreadableProjectIsNotOverwritten) {
    const std::string a = project("d.kvo");
    // The name is a folder with content; the save refuses it and removes nothing.
    fs::create_directories(fs::path(a) / "inhalt");
    EXPECT_FALSE(SaveProjectFile(a, host));
    expectErrorBox();
    EXPECT_TRUE(fs::is_directory(fs::path(a) / "inhalt"));
}

TEST_F(ConfigFile, FilesThatCannotBeReadAreRefusedByNameAndKept) {
    const std::string a = project("a.kvo"), big = project("big.kvo");
    for (const std::string& p : {a, big, host.cfg}) writeBytes(p, kRequired);
    // One byte past the size the INI reader accepts.
    fs::resize_file(big, ini::kMaxIniFileSize + 1);
    for (const std::string& p : {a, big, host.cfg}) {
        asked.clear();
        // The big file keeps a readable mode, so it is refused for its size alone. The others
        // become readable by root only. restore() is called before the assertions.
        kevosupport::DeviceAccessDenied denied(p, p == big ? 0644 : 0200);  // 0200: only root reads
        LoadProjectFile(p == host.cfg ? std::string() : p, host);
        CheckConfigFile(host);  // a configuration file refused is not told about again
        // A project that cannot be read is not overwritten, so its save fails. When the
        // configuration is the unreadable file, a save to another project succeeds.
        EXPECT_EQ(SaveProjectFile(p == host.cfg ? project("c.kvo") : p, host), p == host.cfg);
        denied.restore();
        // A project file gives two boxes, one from the load and one from the save. The
        // configuration gives one, since the check does not repeat it.
        ASSERT_EQ(asked.size(), p == host.cfg ? 1u : 2u);
        EXPECT_EQ(asked[0].text, p + " konnte nicht geöffnet werden.");
    }
}

TEST_F(ConfigFile, DevicesAndPipesAreNeitherReadNorSetAsideNorRestoredFrom) {
    ProjectSettings.AttributeMode = 2;
    const TProjectSettings before = ProjectSettings;
    ASSERT_EQ(::mkfifo(project("pipe.kvo").c_str(), 0644), 0);
    // A pipe, a link to a device, and a "~" pipe with no file beside it: none is a regular file to
    // read from or restore from.
    fs::create_symlink("/dev/null", project("null.kvo"));
    ASSERT_EQ(::mkfifo(project("gone.~kvo").c_str(), 0644), 0);
    // The named file, and what must still stand afterwards.
    const struct {
        std::string name, kept;
    } cases[] = {{"pipe.kvo", "pipe.kvo"}, {"null.kvo", "null.kvo"}, {"gone.kvo", "gone.~kvo"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.project = "x";
        LoadProjectFile(project(c.name), host);
        EXPECT_EQ(host.project, "");
        // symlink_status looks at the entry itself, so the link counts as kept rather than being
        // followed to its target.
        EXPECT_TRUE(fs::exists(fs::symlink_status(project(c.kept))));
        EXPECT_FALSE(fs::is_regular_file(fs::symlink_status(project(c.name))));
        EXPECT_TRUE(sameSettings(ProjectSettings, before));
    }
    EXPECT_EQ(asked.size(), 2u);  // the two files named but not readable
    // The device the link pointed to is still a character device; it was not written through the
    // link.
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
    // No name with "!" in Data means nothing was set aside.
    for (auto& e : fs::directory_iterator(root / "Data"))
        EXPECT_EQ(e.path().filename().string().find('!'), std::string::npos) << e.path();
}
