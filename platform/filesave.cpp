#include "filesave.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <random>

namespace {

class Fd {
  public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& o) noexcept : fd_(o.fd_) { o.fd_ = -1; }
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd_, o.fd_);
        return *this;
    }
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

  private:
    int fd_;
};

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// A file's folder, opened, and its name there: every later step works on the opened folder,
// so a folder or link swapped meanwhile cannot redirect it.
struct Place {
    Fd dir;
    std::string base;
    std::string path;  // how the place reads as a path, for the callers' backup names
};

// Finds the place of path. With follow, symbolic links are followed as the kernel follows
// them: a link in a sticky, world-writable folder only when it belongs to us or to the
// folder's owner. False for a name that is no file name, a folder that cannot be opened, a
// link that is not followed, that names nothing or loops.
bool locate(const std::string& path, Place& p, bool follow) {
    std::string name = path;  // relative to the place's folder (the working folder at first)
    p.path = path;
    for (int hops = 0;; ++hops) {
        const std::size_t slash = name.rfind('/');
        p.base = slash == std::string::npos ? name : name.substr(slash + 1);
        if (p.base.empty() || p.base == "." || p.base == "..") return false;
        if (hops == 0 || slash != std::string::npos) {
            const std::string folder = slash == std::string::npos ? "." : name.substr(0, slash + 1);
            Fd dir(::openat(p.dir.valid() ? p.dir.get() : AT_FDCWD, folder.c_str(),
                            O_PATH | O_DIRECTORY | O_CLOEXEC));
            if (!dir.valid()) return false;
            p.dir = std::move(dir);
        }
        struct stat ls = {}, ds = {};
        if (::fstatat(p.dir.get(), p.base.c_str(), &ls, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT && hops == 0;
        if (!follow || !S_ISLNK(ls.st_mode)) return true;
        if (hops == 40 || ::fstat(p.dir.get(), &ds) != 0) return false;
        const bool openToAll = (ds.st_mode & (S_ISVTX | S_IWOTH)) == (S_ISVTX | S_IWOTH);
        if (openToAll && ls.st_uid != ::geteuid() && ls.st_uid != ds.st_uid) return false;
        char text[PATH_MAX];
        const ssize_t n = ::readlinkat(p.dir.get(), p.base.c_str(), text, sizeof text);
        if (n <= 0 || n == ssize_t(sizeof text)) return false;
        name.assign(text, std::size_t(n));
        p.path = name[0] == '/' ? name : p.path.substr(0, p.path.rfind('/') + 1) + name;
    }
}

// Nothing at base, or a regular file (not a link) we may write. A file without any write bit
// counts as protected also for root, as a read-only file does for an administrator.
bool replaceable(int dir, const std::string& base, struct stat& st, bool& exists) {
    exists = ::fstatat(dir, base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
    if (!exists) return errno == ENOENT;
    return S_ISREG(st.st_mode) && (st.st_mode & 0222) != 0 &&
           ::faccessat(dir, base.c_str(), W_OK, AT_EACCESS) == 0;
}

bool holds(int dir, const std::string& name, const struct stat& st) {
    struct stat now {};
    return ::fstatat(dir, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, st);
}

// A hidden name of our own beside base, within the folder's name limit.
std::string hiddenName(int dir, const std::string& base) {
    static thread_local std::mt19937 rng{std::random_device{}()};
    const long max = ::fpathconf(dir, _PC_NAME_MAX);
    const std::size_t room = std::size_t(max > 64 ? max : 255) - 11;  // "." + ".tmp" + 6 digits
    std::size_t keep = std::min(base.size(), room);
    while (keep > 0 && (base[keep] & 0xC0) == 0x80) --keep;  // whole characters (base[size()] is 0)
    char digits[8];
    std::snprintf(digits, sizeof digits, "%06u", unsigned(rng() % 1000000));
    return "." + base.substr(0, keep) + ".tmp" + digits;
}

// Creates a new hidden file beside base, never onto an existing name.
Fd createHidden(int dir, const std::string& base, std::string& name, mode_t mode) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = hiddenName(dir, base);
        Fd fd(::openat(dir, name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode));
        if (fd.valid()) return fd;
        if (errno != EEXIST) break;
    }
    name.clear();
    return Fd();
}

bool readAll(int fd, std::string& out) {
    out.clear();
    char buf[65536];
    for (;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, off_t(out.size()));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        if (n == 0) return true;
        out.append(buf, std::size_t(n));
    }
}

// Makes the file's contents bytes and flushes them. Written over the old contents before the
// file is cut, so that putting old contents back after a full disk needs no new room.
bool putContents(int fd, std::string_view bytes) {
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += std::size_t(n);
    }
    return ::ftruncate(fd, off_t(bytes.size())) == 0 && ::fsync(fd) == 0;
}

std::vector<std::string> attributeNames(int fd) {
    std::string list(std::size_t(std::max<ssize_t>(::flistxattr(fd, nullptr, 0), 0)), '\0');
    const ssize_t n = list.empty() ? 0 : ::flistxattr(fd, list.data(), list.size());
    std::vector<std::string> names;
    for (std::size_t at = 0; n > 0 && at < std::size_t(n); at += names.back().size() + 1)
        names.emplace_back(list.c_str() + at);
    return names;
}

// Gives the file `to` the owner, group, extended attributes (the ACL among them) and mode of
// the file `from` (stat st). False when any of them cannot be given.
bool copyAttributes(int from, const struct stat& st, int to) {
    struct stat now {};
    (void)::fstat(to, &now);  // cannot fail on an open file; a zero owner would only mean one more fchown
    if ((now.st_uid != st.st_uid || now.st_gid != st.st_gid) && ::fchown(to, st.st_uid, st.st_gid) != 0)
        return false;
    const std::vector<std::string> want = attributeNames(from);
    for (const std::string& name : attributeNames(to))  // e.g. an ACL taken from the folder
        if (std::find(want.begin(), want.end(), name) == want.end() && ::fremovexattr(to, name.c_str()) != 0)
            return false;
    for (const std::string& name : want) {
        std::string value(std::size_t(std::max<ssize_t>(::fgetxattr(from, name.c_str(), nullptr, 0), 0)),
                          '\0');
        if (::fgetxattr(from, name.c_str(), value.data(), value.size()) != ssize_t(value.size()) ||
            ::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0)
            return false;
    }
    return ::fchmod(to, st.st_mode & 07777) == 0;
}

// A hidden copy of the file `from` (stat st) beside base, kept open in copy; where its
// attributes cannot all be kept, its group and others get nothing the original did not give.
bool copyFile(int dir, const std::string& base, int from, const struct stat& st, std::string& name,
              struct stat& copySt, Fd& copy) {
    copy = createHidden(dir, base, name, 0600);
    std::string bytes;
    if (!copy.valid() || !readAll(from, bytes) || !putContents(copy.get(), bytes)) return false;
    if (!copyAttributes(from, st, copy.get())) (void)::fchmod(copy.get(), st.st_mode & 0707);
    return ::fstat(copy.get(), &copySt) == 0;
}

// Holds the file at base (stat st) under a hidden second name, or as a hidden copy where the
// file system has no hard links; the file itself stays at its name.
bool holdFile(int dir, const std::string& base, const struct stat& st, std::string& name, struct stat& heldSt,
              Fd& copy) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = hiddenName(dir, base);
        if (::linkat(dir, base.c_str(), dir, name.c_str(), 0) == 0) {
            heldSt = st;
            return true;
        }
        if (errno != EEXIST) break;
    }
    name.clear();
    Fd from(::openat(dir, base.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat now {};
    return from.valid() && ::fstat(from.get(), &now) == 0 && sameFile(now, st) &&
           copyFile(dir, base, from.get(), st, name, heldSt, copy);
}

// Renames from onto to; a rename between two names of one file does nothing, so from goes.
bool moveName(int dir, const std::string& from, const std::string& to) {
    if (::renameat(dir, from.c_str(), dir, to.c_str()) != 0) return false;
    (void)::unlinkat(dir, from.c_str(), 0);
    return true;
}

// One file on its way. The rename way: the new contents in `fresh`, with the old file's
// attributes, moved onto the target; the old file held under `hold`. In place (attributes
// that a new file cannot get, or more than one name): the old contents copied to `hold`,
// then the file itself rewritten. Either way `hold` becomes the backup.
struct Job {
    Place at;
    Fd old, copy, olderCopy;
    struct stat st = {}, freshSt = {}, holdSt = {}, olderSt = {}, backupSt = {};
    bool existed = false, backupExisted = false, inPlace = false;
    std::string backup, fresh, hold, olderHold;  // names in the target's folder
    bool backedUp = false, installed = false;
};

SaveResult prepare(const FileWrite& f, Job& j) {
    struct stat dirSt {};
    if (!locate(f.path, j.at, true) || ::fstat(j.at.dir.get(), &dirSt) != 0 || (dirSt.st_mode & 0222) == 0 ||
        !replaceable(j.at.dir.get(), j.at.base, j.st, j.existed))
        return SaveResult::CannotCreate;
    if (!j.existed) return SaveResult::Ok;
    j.old = Fd(::openat(j.at.dir.get(), j.at.base.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat now {};
    if (!j.old.valid() || ::fstat(j.old.get(), &now) != 0 || !sameFile(now, j.st))
        return SaveResult::CannotCreate;
    if (f.backup.empty()) return SaveResult::Ok;
    Place b;
    if (!locate(f.backup, b, false) || ::fstat(b.dir.get(), &now) != 0 || !sameFile(now, dirSt) ||
        !replaceable(b.dir.get(), b.base, j.backupSt, j.backupExisted))
        return SaveResult::CannotCreate;
    j.backup = b.base;
    return SaveResult::Ok;
}

// Makes the hidden files of a job; the named files stay as they are.
SaveResult build(const FileWrite& f, Job& j) {
    const int dir = j.at.dir.get();
    if (j.backupExisted && !holdFile(dir, j.backup, j.backupSt, j.olderHold, j.olderSt, j.olderCopy))
        return SaveResult::WriteFailed;
    j.inPlace = j.existed && j.st.st_nlink > 1;
    if (!j.inPlace) {
        Fd fresh = createHidden(dir, j.at.base, j.fresh, j.existed ? 0600 : 0666);
        if (!fresh.valid()) return SaveResult::CannotCreate;
        if (!putContents(fresh.get(), f.bytes) || ::fstat(fresh.get(), &j.freshSt) != 0)
            return SaveResult::WriteFailed;
        j.inPlace = j.existed && !copyAttributes(j.old.get(), j.st, fresh.get());
        if (j.inPlace) {
            (void)::unlinkat(dir, j.fresh.c_str(), 0);
            j.fresh.clear();
        }
    }
    if (!j.existed) return SaveResult::Ok;
    const bool held = j.inPlace ? copyFile(dir, j.at.base, j.old.get(), j.st, j.hold, j.holdSt, j.copy)
                                : holdFile(dir, j.at.base, j.st, j.hold, j.holdSt, j.copy);
    return held ? SaveResult::Ok : SaveResult::WriteFailed;
}

// The old contents go to the backup name first, then the new ones into place.
bool install(const FileWrite& f, Job& j) {
    const int dir = j.at.dir.get();
    if (!j.backup.empty()) {
        if (!moveName(dir, j.hold, j.backup)) return false;
        j.backedUp = true;
    }
    if (j.inPlace) {
        j.installed = true;
        return putContents(j.old.get(), f.bytes);
    }
    if (::renameat(dir, j.fresh.c_str(), dir, j.at.base.c_str()) != 0) return false;
    j.installed = true;
    return true;
}

// Puts back what the job changed and removes what it made.
void undo(Job& j) {
    const int dir = j.at.dir.get();
    const std::string& kept = j.backedUp ? j.backup : j.hold;  // where the old contents are
    const bool ours = !kept.empty() && holds(dir, kept, j.holdSt);
    std::string bytes;
    if (j.installed && j.inPlace && readAll(j.copy.get(), bytes)) (void)putContents(j.old.get(), bytes);
    if (j.installed && !j.existed && holds(dir, j.at.base, j.freshSt))
        (void)::unlinkat(dir, j.at.base.c_str(), 0);
    if (ours && j.installed && !j.inPlace)
        (void)moveName(dir, kept, j.at.base);
    else if (ours)
        (void)::unlinkat(dir, kept.c_str(), 0);
    if (!j.installed && !j.fresh.empty()) (void)::unlinkat(dir, j.fresh.c_str(), 0);
    if (j.olderHold.empty()) return;
    if (ours && j.backedUp)
        (void)moveName(dir, j.olderHold, j.backup);
    else
        (void)::unlinkat(dir, j.olderHold.c_str(), 0);
}

// The first job whose target or backup is one file with another job's, compared as files
// (device and inode), not as names; jobs.size() when there is none. Before the save a target
// may be its own backup (two names of one file); after it no two names are one file.
std::size_t clash(const std::vector<Job>& jobs, bool after) {
    std::vector<std::pair<std::size_t, struct stat>> seen;
    for (std::size_t i = 0; i < jobs.size(); ++i) {
        for (const std::string* name : {&jobs[i].at.base, &jobs[i].backup}) {
            struct stat st {};
            if (name->empty() ||
                ::fstatat(jobs[i].at.dir.get(), name->c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
            for (const auto& [k, other] : seen)
                if (sameFile(other, st) && (after || k != i)) return i;
            seen.emplace_back(i, st);
        }
    }
    return jobs.size();
}

}  // namespace

std::string savedFileOf(const std::string& path) {
    Place p;
    return locate(path, p, true) ? p.path : std::string();
}

bool mayReplace(const std::string& path) {
    Place p;
    struct stat st {};
    bool exists = false;
    return locate(path, p, false) && replaceable(p.dir.get(), p.base, st, exists);
}

SaveOutcome saveFiles(const std::vector<FileWrite>& files) {
    std::vector<Job> jobs(files.size());
    SaveOutcome out;
    auto fail = [&](SaveResult r, std::size_t i) {
        for (std::size_t k = jobs.size(); k-- > 0;) undo(jobs[k]);
        out.result = r;
        out.failed = i;
        return out;
    };
    for (std::size_t i = 0; i < files.size(); ++i) {
        const SaveResult r = prepare(files[i], jobs[i]);
        if (r != SaveResult::Ok) return fail(r, i);
    }
    if (const std::size_t i = clash(jobs, false); i < jobs.size()) return fail(SaveResult::CannotCreate, i);
    for (std::size_t i = 0; i < files.size(); ++i) {
        const SaveResult r = build(files[i], jobs[i]);
        if (r != SaveResult::Ok) return fail(r, i);
    }
    for (std::size_t i = 0; i < files.size(); ++i)
        if (!install(files[i], jobs[i])) return fail(SaveResult::WriteFailed, i);
    // Names that one folder takes for one file (ignoring case, say) show only now.
    if (const std::size_t i = clash(jobs, true); i < jobs.size()) return fail(SaveResult::CannotCreate, i);
    for (Job& j : jobs) {
        if (!j.olderHold.empty()) (void)::unlinkat(j.at.dir.get(), j.olderHold.c_str(), 0);
        if (!j.backedUp && !j.hold.empty()) (void)::unlinkat(j.at.dir.get(), j.hold.c_str(), 0);
    }
    return out;
}

SaveResult saveFile(const std::string& path, std::string_view bytes, const std::string& backup) {
    return saveFiles({FileWrite{path, bytes, backup}}).result;
}
