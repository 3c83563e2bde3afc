/*
 * Moves a capture store's used bytes to and from a binary log file, and works out the names of the
 * files a log save writes. Writing takes the first BytesUsed bytes as a view into the store's
 * buffer and passes them to saveFile, or with the rich-text copy to saveFiles as one save. Reading
 * clears BytesUsed first, fills the buffer, then cuts the count to an even length and to the
 * telegram-start limit. The name helpers find the file name after the last slash, so a dot in a
 * folder name is never taken as an extension.
 */
#include "logfiles.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>

#include "capturestore.h"
#include "numbertext.h"
#include "regularfile.h"

namespace {

// Index of the first character after the last '/', or 0 when there is none: "a/b.c" gives 2.
std::string::size_type fileNameStart(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? 0 : slash + 1;
}

struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f) std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// A negative BytesUsed counts as empty. The view points into the store's buffer, so it holds only
// while the store is unchanged.
std::string_view usedBytes(const CaptureStore& store) {
    const std::int32_t used = store.BytesUsed.load();
    return {reinterpret_cast<const char*>(store.CaptureBuffer.get()), used > 0 ? std::size_t(used) : 0};
}

}  // namespace

SaveResult writeBinaryLog(const std::string& path, const CaptureStore& store) {
    return saveFile(path, usedBytes(store));
}

SaveOutcome writeLogPair(const LogSaveNames& names, const CaptureStore& store, std::string_view copy) {
    return saveFiles({{names.log, usedBytes(store), names.logBackup}, {names.copy, copy, names.copyBackup}});
}

bool readBinaryLog(const std::string& path, CaptureStore& store) {
    // Zeroed before anything can fail, so every false return leaves the store empty.
    store.BytesUsed = 0;
    const int fd = openRegularFile(path);
    if (fd < 0) return false;
    File f(::fdopen(fd, "rb"));
    // The FILE was not made, so nothing owns the descriptor yet and it is closed here; once the
    // FILE exists, File's closer closes it.
    if (!f) {
        ::close(fd);
        return false;
    }
    if (std::fseek(f.get(), 0, SEEK_END) != 0) return false;
    const long size = std::ftell(f.get());
    if (size < 0 || std::fseek(f.get(), 0, SEEK_SET) != 0) return false;

    // Never more than the buffer holds; an odd last byte is a status without its data.
    std::int32_t want = std::int32_t(std::min<long>(size, CaptureBufferSize));
    // Clearing the low bit drops an unpaired last byte: a 7-byte file gives want 6.
    want &= ~1;
    std::uint8_t* buf = store.CaptureBuffer.get();
    size_t got = 0;
    while (got < size_t(want)) {
        const size_t n = std::fread(buf + got, 1, size_t(want) - got, f.get());
        if (n == 0) break;
        got += n;
    }
    if (got != size_t(want)) return false;  // shorter than it said, or a read error

    // At most TelegramIndexSize - 1 telegram starts: the log ends before the next one.
    std::int32_t starts = 0;
    // Status bytes sit at even offsets, each followed by its data byte, so only even offsets are
    // tested for a start.
    for (std::int32_t off = 0; off < want; off += 2) {
        if (buf[off] & StatusStart) {
            if (starts == TelegramIndexSize - 1) {
                // Cutting at the start that would go past the limit leaves TelegramIndexSize - 1
                // starts, and the log ends just before that telegram.
                want = off;
                break;
            }
            ++starts;
        }
    }
    store.BytesUsed = want;
    return true;
}

std::string rtfPathOf(const std::string& path) {
    const auto start = fileNameStart(path);
    const auto dot = path.find_last_of('.');
    // A dot before the file name belongs to a folder: "dir.x/log" gives "dir.x/log.rtf".
    if (dot == std::string::npos || dot < start) return path + ".rtf";
    return path.substr(0, dot) + ".rtf";
}

bool isLogSaveName(const std::string& fileName) {
    std::string name = fileName;
    const auto dot = name.find('.');
    if (dot == std::string::npos) return false;
    // Removes the run of '~' right after the first dot: "I2CWatch.~~I2P" becomes "I2CWatch.I2P".
    name.erase(dot + 1, name.find_first_not_of('~', dot + 1) - dot - 1);
    // The text after the last dot, lowered: "a.b.RTF" gives "rtf".
    std::string ext = name.substr(name.find_last_of('.') + 1);
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == "i2p" || ext == "rtf";
}

std::string withDefaultExtension(const std::string& path, const std::string& ext) {
    const auto start = fileNameStart(path);
    const auto dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < start) return path + "." + ext;
    return path;
}

LogSaveNames logSaveNames(const std::string& path) {
    LogSaveNames n;
    n.log = path;
    n.copy = rtfPathOf(path);
    // Only a path ending exactly in lowercase ".rtf" comes back unchanged, so "x.rtf" gets the
    // copy "x.rtf.rtf".
    if (n.copy == path) n.copy += ".rtf";
    n.logBackup = freeBackupName(path, {n.copy});
    // The log's backup must be chosen first, because it is one of the names the copy's backup is
    // kept apart from.
    n.copyBackup = freeBackupName(n.copy, {n.log, n.logBackup});
    return n;
}
