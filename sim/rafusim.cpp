/*
 * Simulates a serial adapter on a pseudo-terminal. start opens a pty pair, keeps the slave open in
 * raw mode, links a name in a port folder to the slave, and runs one I/O thread in loop. That
 * thread hands every received byte to the receiver state machine in onByte while holding m; onByte
 * queues outgoing bytes in outs. flushOuts writes them only after m is released, and pump resends
 * blocks on timeout, produces capture data and sends one block at a time. Public setters change
 * replies, faults, bus devices and the capture source under m; getters return copies; waitFor
 * sleeps on cv.
 */
#include "rafusim.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "i2cbus.h"
#include "traffic.h"

namespace rafusim {

using Clock = std::chrono::steady_clock;

// XOR of the payload seeded with 0x55. A result below 0x20 is inverted, because onByte sends any
// byte under 0x20 to onControl instead of taking it as the checksum. Example: the payload "U"
// (0x55) gives 0x00, which becomes 0xFF; an empty payload gives 0x55.
uint8_t textChecksum(const std::string& payload) {
    uint8_t c = 0x55;
    for (unsigned char b : payload) c ^= b;
    if (c < 0x20) c ^= 0xFF;
    return c;
}

// XOR seeded with 0xAA with no range adjustment: the receiver reads block checksums by position,
// so any value works. An empty block gives 0xAA.
uint8_t blockChecksum(const uint8_t* data, size_t n) {
    uint8_t c = 0xAA;
    for (size_t i = 0; i < n; ++i) c ^= data[i];
    return c;
}

// STX, payload, ETX, checksum: always payload.size() + 3 bytes.
std::vector<uint8_t> frameText(const std::string& payload) {
    std::vector<uint8_t> f;
    f.reserve(payload.size() + 3);
    f.push_back(STX);
    f.insert(f.end(), payload.begin(), payload.end());
    f.push_back(ETX);
    f.push_back(textChecksum(payload));
    return f;
}

// A block exactly blockSize long goes as ENQ, data, checksum, with no count. Any other length, or
// any block when blockSize is 0 or less, goes as EOT, one count byte, data, checksum.
std::vector<uint8_t> frameBlock(const std::vector<uint8_t>& data, int blockSize) {
    std::vector<uint8_t> f;
    f.reserve(data.size() + 3);
    if (blockSize > 0 && data.size() == size_t(blockSize)) {
        f.push_back(ENQ);
    } else {
        f.push_back(EOT);
        f.push_back(uint8_t(data.size()));
    }
    f.insert(f.end(), data.begin(), data.end());
    f.push_back(blockChecksum(data.data(), data.size()));
    return f;
}

namespace {

// Creates each prefix of path in turn, like mkdir -p, and accepts folders that already exist.
// Searching from pos + 1 keeps a leading slash: "/a/b" makes "/a" and then "/a/b". An empty path
// yields no prefix and fails the final stat, which also rejects a path that ends at a non-folder.
bool makeDirs(const std::string& path) {
    std::string cur;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        cur = path.substr(0, pos);
        if (cur.empty()) continue;
        if (::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// VLCOM_PORT_DIR is used as given, then XDG_CONFIG_HOME/vl-com/ports, then
// HOME/.config/vl-com/ports, with /tmp standing in for an unset HOME. A variable set to an empty
// string counts as unset.
std::string defaultPortDir() {
    if (const char* d = std::getenv("VLCOM_PORT_DIR"); d && *d) return d;
    if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x) return std::string(x) + "/vl-com/ports";
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "/tmp") + "/.config/vl-com/ports";
}

// Raw 8-bit mode with modem lines ignored and software flow control off, so flow-control
// characters pass through as data. VMIN and VTIME of 0 make a read return at once with whatever is
// there. If tcgetattr fails, the port is left as it was.
void setRaw(int fd) {
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return;
    ::cfmakeraw(&t);
    t.c_cflag |= CS8 | CLOCAL | CREAD;
    t.c_iflag &= ~(IXON | IXOFF | IXANY);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    ::tcsetattr(fd, TCSANOW, &t);
}

// Uppercase hex without padding: 64 gives "40".
std::string hexUpper(unsigned v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%X", v);
    return buf;
}

}  // namespace

// Holds all simulator state. Everything is guarded by m except the atomics quit and readPaused,
// and writeMutex, which serializes writes to master.
struct Simulator::Impl {
    Options opt;

    // ---- lifetime (guarded by m) ----
    mutable std::mutex m;
    mutable std::condition_variable cv;  // notified on every change tests may wait for
    std::thread thread;
    // Read by loop and writeAll without m, so stop can end a poll or a blocked write at once.
    std::atomic<bool> quit{false};
    bool isRunning = false;
    // master is the pty side this process reads and writes. slaveHold keeps the client side open.
    // wakeRd/wakeWr is a nonblocking pipe whose only job is to interrupt loop's poll. -1 means
    // closed.
    int master = -1, slaveHold = -1, wakeRd = -1, wakeWr = -1;
    // slave is the pty path, link is dir/portName pointing at it, and error is the text lastError
    // returns.
    std::string slave, link, dir, error;
    // Held for a whole writeAll, so frames from the I/O thread, sendRaw and sendReady never
    // interleave. stop takes it before m, in the same order as writeAll, so a write in progress
    // ends before master closes.
    std::mutex writeMutex;

    // ---- wire configuration and faults ----
    std::string blockSizeReply;
    // Fixed reply per exact telegram. It is consulted only when the handler returns nothing, and
    // before execute.
    std::map<std::string, std::string> replies;
    // Consulted first for each acknowledged frame. No value falls through to replies; an empty
    // string means acknowledge only.
    std::function<std::optional<std::string>(const std::string&)> handler;
    // Counters used up one per frame: good frames answered with NAK, good frames left unanswered,
    // and replies sent with a flipped checksum bit.
    int nakFrames = 0, ignoreFrames = 0, wrongChecksum = 0;
    bool silentAfterNaks = false;  // fall silent once nakFrames has run out
    // silent suppresses every ACK, NAK, ESC echo and block sent by pump. cutReply truncates just
    // the next reply.
    bool silent = false, cutReply = false;
    // While true, loop polls master for no events, so client bytes wait in the pty buffer.
    std::atomic<bool> readPaused{false};
    // ackDelayMs delays the ACK or NAK of good frames; replyDelayMs delays replies. Both are slept
    // on the I/O thread in flushOuts.
    int ackDelayMs = 0, replyDelayMs = 0;
    std::map<std::string, int> replyDelayFor;  // per telegram, instead of replyDelayMs
    std::vector<uint8_t> afterNak;             // written right after the next NAK of a frame
    // A single byte put once between the next reply's ETX and its checksum; -1 means none.
    int controlBeforeChecksum = -1;
    std::string firmware, serial, optionsReply;
    // Selects the default answer to "2": "2C1" when set, "2C0" when not.
    bool pll = false;

    // ---- logs ----
    std::vector<std::string> telegrams;
    std::vector<uint8_t> rawIn, rawOut, binIn;
    Stats stats;

    // ---- receiver state ----
    enum class Rx { Idle, Text, Checksum, BlockCount, BlockData, BlockChecksum, Dc4Count } rx = Rx::Idle;
    // Payload of the text frame being received. block and blockRemaining hold the block being
    // received and how many data bytes it still needs.
    std::string text;
    std::vector<uint8_t> block;
    size_t blockRemaining = 0;

    // ---- configuration kept ----
    AnalyzerConfig config;
    size_t configs = 0;
    int divisor = -1;

    // ---- bus ----
    I2cBus bus;
    // Every ",R"/",W" telegram passed to bus, in order.
    std::vector<std::string> busLog;

    // ---- blocks ----
    bool autoReady = true;
    int nakBlocks = 0;
    std::vector<uint8_t> txData;
    size_t txPos = 0;

    // A block to send: capture blocks count toward pendingCapture and reach capSent once
    // acknowledged. sends counts transmissions, and deadline is when a missing answer counts as a
    // timeout.
    struct OutBlock {
        std::vector<uint8_t> data;
        bool capture = false;
        int sends = 0;
        Clock::time_point deadline;
    };
    // Requested blocks go in front and capture blocks at the back. outstanding is the single block
    // sent and awaiting ACK or NAK; no other block goes out meanwhile.
    std::deque<OutBlock> blockQueue;
    std::optional<OutBlock> outstanding;
    std::deque<std::vector<uint8_t>> deferredReplies;  // wait while a block awaits its answer
    Clock::time_point replyAckUntil{};                 // a reply's answer may still come

    // ---- capture ----
    enum class Source { Idle, Script, Traffic } source = Source::Idle;
    // script is appended whole to the capture buffer at each capture start. gen is a new generator
    // made from traffic at each start.
    std::vector<uint8_t> script;
    TrafficOptions traffic;
    std::unique_ptr<TrafficGenerator> gen;
    bool capturing = false;
    // trigger is the value of the last start, kept after stop. flushMs is how old a partial buffer
    // may grow before it is sent short.
    int trigger = -1;
    int flushMs = 20;
    std::vector<uint8_t> capBuf;      // generated, not yet in a block
    Clock::time_point capBufSince{};  // when capBuf got its oldest byte
    // lastGen is when generate last ran. budget carries the fraction of a pair not yet generated.
    Clock::time_point lastGen{};
    double budget = 0;
    // Set when a generated batch is dropped. The next batch that fits is preceded by the pair
    // StatusBufferFull, 0x00.
    bool overflowed = false;
    // capSent logs acknowledged capture bytes within logLimit; capSentCount counts them all, even
    // past that limit.
    std::vector<uint8_t> capSent;
    size_t capSentCount = 0;
    static constexpr size_t kAdapterBuffer = 64 * 1024;  // the adapter's own capture buffer

    // Output produced while handling input, written after the lock is released.
    struct Out {
        int delayMs = 0;
        std::vector<uint8_t> bytes;
        bool reply = false;
    };
    std::vector<Out> outs;

    // ------------------------------------------------------------------
    void keep(std::vector<uint8_t>& log, const uint8_t* p, size_t n) {
        if (log.size() + n <= opt.logLimit) log.insert(log.end(), p, p + n);
    }

    // One byte ends loop's poll. The result is ignored: the pipe is nonblocking, and a full pipe
    // already holds a pending wake.
    void wake() {
        if (wakeWr >= 0) {
            char c = 1;
            [[maybe_unused]] auto r = ::write(wakeWr, &c, 1);
        }
    }

    // Reads master and logs to rawOut under m, then writes without m so receiving goes on. Because
    // master is nonblocking, EAGAIN waits up to 5 ms per poll for room, for at most 500 ms in all.
    // Any other error drops the rest. With master closed, nothing is logged or written.
    void writeAll(const std::vector<uint8_t>& bytes) {
        std::lock_guard<std::mutex> wl(writeMutex);
        int fd;
        {
            std::lock_guard<std::mutex> l(m);
            fd = master;
            if (fd < 0) return;
            keep(rawOut, bytes.data(), bytes.size());
        }
        size_t done = 0;
        auto giveUp = Clock::now() + std::chrono::milliseconds(500);
        while (done < bytes.size()) {
            ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (n > 0) {
                done += size_t(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && errno != EAGAIN) return;
            if (Clock::now() > giveUp || quit) return;  // nobody reads the port
            pollfd p{fd, POLLOUT, 0};
            ::poll(&p, 1, 5);
        }
    }

    // ---- receiving (m held) ----
    void plain(uint8_t b, int delayMs = 0) { outs.push_back({delayMs, {b}, false}); }

    // ACK and NAK go to onAnswer. DC2 asks for one full block of tx data, which is ignored when
    // blockSize is 0 or less. DC4 means a count byte follows. ESC rewinds txPos and is echoed
    // unless silent. Other control bytes are ignored.
    void onControl(uint8_t c) {
        switch (c) {
            case ACK:
            case NAK:
                onAnswer(c);
                break;
            case DC2:
                ++stats.dc2Received;
                if (opt.blockSize > 0) queueTxBlock(size_t(opt.blockSize));
                break;
            case DC4:
                ++stats.dc4Received;
                rx = Rx::Dc4Count;
                break;
            case ESC:
                ++stats.escReceived;
                txPos = 0;
                if (!silent) plain(ESC);
                break;
            default:
                break;
        }
    }

    // Takes n bytes from txData at txPos and advances txPos. Past the end, each byte is the low 8
    // bits of its position. Example: with two bytes of txData and n = 3 from 0, the block is d0,
    // d1, 0x02. A DC4 count of 0 makes an empty block.
    void queueTxBlock(size_t n) {
        OutBlock b;
        for (size_t i = 0; i < n; ++i, ++txPos)
            b.data.push_back(txPos < txData.size() ? txData[txPos] : uint8_t(txPos));
        blockQueue.push_front(std::move(b));  // a request goes before pending capture blocks
    }

    // With a block outstanding, ACK completes it (capture data is counted and logged) and NAK
    // resends or drops it. With none, the answer is taken for the last reply: it ends the reply
    // window, so pump may send a block at once.
    void onAnswer(uint8_t c) {
        if (outstanding) {
            if (c == ACK) {
                ++stats.blockAcks;
                if (outstanding->capture) {
                    capSentCount += outstanding->data.size();
                    keep(capSent, outstanding->data.data(), outstanding->data.size());
                }
                outstanding.reset();
            } else {
                ++stats.blockNaks;
                resendOrDrop();
            }
        } else {
            replyAckUntil = {};
            if (c == ACK)
                ++stats.replyAcks;
            else
                ++stats.replyNaks;
        }
        cv.notify_all();
    }

    // sends counts the first transmission. With blockMaxSends 3, a block goes out at most three
    // times and is dropped on the third NAK or timeout. Dropped capture data never reaches
    // capSent. Requires outstanding.
    void resendOrDrop() {
        if (outstanding->sends >= opt.blockMaxSends) {
            ++stats.blocksDropped;
            outstanding.reset();
            return;
        }
        sendBlockNow();
    }

    // Rebuilds the frame for each send and moves the deadline, so a resend gets a full
    // blockAckTimeoutMs again.
    void sendBlockNow() {
        ++outstanding->sends;
        ++stats.blocksSent;
        outstanding->deadline = Clock::now() + std::chrono::milliseconds(opt.blockAckTimeoutMs);
        outs.push_back({0, frameBlock(outstanding->data, opt.blockSize), false});
    }

    // The count, data and checksum states take any byte, control codes included, because blocks
    // are binary. Only outside them do STX, ETX, EOT, ENQ and other control bytes act. A control
    // byte inside text or before a checksum is handled, and collecting then continues in the same
    // state.
    void onByte(uint8_t c) {
        switch (rx) {
            case Rx::BlockCount:
                // A count of 0 goes straight to the checksum.
                blockRemaining = c;
                rx = blockRemaining ? Rx::BlockData : Rx::BlockChecksum;
                return;
            case Rx::BlockData:
                block.push_back(c);
                if (--blockRemaining == 0) rx = Rx::BlockChecksum;
                return;
            case Rx::BlockChecksum:
                onBlock(c);
                rx = Rx::Idle;
                return;
            case Rx::Dc4Count:
                rx = Rx::Idle;
                queueTxBlock(c);
                return;
            default:
                break;
        }
        // An STX restarts the frame, dropping any partial text.
        if (c == STX) {
            text.clear();
            rx = Rx::Text;
        } else if (c == ETX) {
            if (rx == Rx::Text) rx = Rx::Checksum;
        } else if (c == EOT || c == ENQ) {
            text.clear();
            block.clear();
            if (c == EOT) {
                rx = Rx::BlockCount;
            } else {
                // ENQ announces a full block with no count. With blockSize 0 or less, it is an
                // empty block and the next byte is its checksum.
                blockRemaining = opt.blockSize > 0 ? size_t(opt.blockSize) : 0;
                rx = blockRemaining ? Rx::BlockData : Rx::BlockChecksum;
            }
        } else if (c < 0x20) {
            onControl(c);
        } else if (rx == Rx::Text) {
            text.push_back(char(c));
        } else if (rx == Rx::Checksum) {
            rx = Rx::Idle;
            onFrame(c);
        }
    }

    // nakBlocks only turns good blocks into NAKs; bad ones are NAKed without using the counter.
    // When silent, nothing is counted, logged or answered. The block is then left as is, and the
    // next EOT or ENQ clears it.
    void onBlock(uint8_t c) {
        bool ok = c == blockChecksum(block.data(), block.size());
        if (ok && nakBlocks > 0) {
            --nakBlocks;
            ok = false;
        }
        if (silent) return;
        if (ok) {
            ++stats.blocksReceivedOk;
            keep(binIn, block.data(), block.size());
            plain(ACK);
            ++stats.acksSent;
        } else {
            ++stats.blocksReceivedBad;
            plain(NAK);
            ++stats.naksSent;
        }
        if (autoReady) plain(DC1);
        block.clear();
        cv.notify_all();
    }

    // payload.swap(text) leaves text empty for the next frame. A bad checksum gets an undelayed
    // NAK. A good frame is logged before the silent, ignore and NAK checks. Then come the ACK and
    // a reply from the handler, replies or execute, in that order; an empty reply means ACK only.
    void onFrame(uint8_t checksum) {
        std::string payload;
        payload.swap(text);
        if (checksum != textChecksum(payload)) {
            ++stats.framesBadChecksum;
            if (!silent) {
                plain(NAK);
                ++stats.naksSent;
            }
            cv.notify_all();
            return;
        }
        ++stats.framesOk;
        telegrams.push_back(payload);
        cv.notify_all();
        if (silent) return;
        if (ignoreFrames > 0) {
            --ignoreFrames;
            return;
        }
        if (nakFrames > 0) {
            --nakFrames;
            plain(NAK, ackDelayMs);
            ++stats.naksSent;
            // The bytes go out right after the NAK; clear() leaves afterNak empty after the move.
            if (!afterNak.empty()) outs.push_back({0, std::move(afterNak), false});
            afterNak.clear();
            // The last queued NAK switches to silence, so later frames get no answer at all.
            if (nakFrames == 0 && silentAfterNaks) silent = true, silentAfterNaks = false;
            return;
        }
        plain(ACK, ackDelayMs);
        ++stats.acksSent;
        std::optional<std::string> reply;
        if (handler) {
            // The handler may call back into the simulator: run it without the lock.
            auto h = handler;
            m.unlock();
            reply = h(payload);
            m.lock();
        }
        if (!reply) {
            auto it = replies.find(payload);
            if (it != replies.end()) reply = it->second;
        }
        if (!reply) reply = execute(payload);
        if (!reply->empty()) {
            auto late = replyDelayFor.find(payload);
            sendReply(*reply, late != replyDelayFor.end() ? late->second : replyDelayMs);
        }
        cv.notify_all();
    }

    // A cut reply keeps STX and half the payload, with no ETX or checksum: "ABCD" becomes STX,
    // 'A', 'B'. A cut uses up neither wrongChecksum nor controlBeforeChecksum. Replies are marked,
    // so flushOuts can defer them behind an outstanding block.
    void sendReply(const std::string& payload, int delayMs) {
        std::vector<uint8_t> f = frameText(payload);
        if (cutReply) {
            cutReply = false;
            f.resize(1 + payload.size() / 2);
        } else {
            if (wrongChecksum > 0) {
                --wrongChecksum;
                f.back() ^= 0x01;  // still 0x20..0xFF, so the receiver takes it as the checksum
            }
            if (controlBeforeChecksum >= 0) {
                f.insert(f.end() - 1, uint8_t(controlBeforeChecksum));
                controlBeforeChecksum = -1;
            }
        }
        ++stats.repliesSent;
        outs.push_back({delayMs, std::move(f), true});
    }

    // The adapter's command catalogue. Returns the reply ("" = acknowledge only).
    std::string execute(const std::string& t) {
        // "%" gives "x" plus the hex block size (64 gives "x40"). "$" and "#" give firmware and
        // serial. "2" gives options. ",R" and ",W" go to the bus. "0L" and "0T" set the
        // configuration. "1<n>" starts or stops a capture. Anything else is acknowledged with no
        // reply.
        if (t == "%") {
            if (!blockSizeReply.empty()) return blockSizeReply;
            return "x" + hexUpper(unsigned(opt.blockSize));
        }
        if (t == "$") return "$" + firmware;
        if (t == "#") return "#" + serial;
        if (t == "2") return !optionsReply.empty() ? optionsReply : std::string(pll ? "2C1" : "2C0");
        if (t.size() >= 2 && t[0] == ',' && (t[1] == 'R' || t[1] == 'W')) {
            std::string r = bus.execute(t);
            busLog.push_back(t);
            return r;
        }
        if (t.compare(0, 2, "0L") == 0) {
            parseConfig(t);
            return "";
        }
        if (t.compare(0, 2, "0T") == 0) {
            char* end = nullptr;
            long v = std::strtol(t.c_str() + 2, &end, 16);
            // Without any hex digits after "0T", divisor stays as it was; "0T1F" sets 31.
            if (end != t.c_str() + 2) divisor = int(v);
            return "";
        }
        if (t.size() >= 2 && t[0] == '1') {
            char* end = nullptr;
            long v = std::strtol(t.c_str() + 1, &end, 10);
            // The whole rest must be decimal: "10" stops a capture, "15" starts one with trigger
            // 15, "1x" does nothing. A lone "1" already failed the size check.
            if (end && *end == 0) {
                if (v == 0)
                    captureStop();
                else
                    captureStart(int(v));
            }
            return "";
        }
        return "";
    }

    // Splits on commas into exactly seven fields. Every "0L" is counted and stored, with valid set
    // only when all fields parse. Example "0L3,/2,Ox,F0A,01FF,T0010,p12": logicLevel 3,
    // clockDivider 2, busFilter 10, switches 0x01, dataFilter 0xFF, masterDivisor 16, positive
    // logic, master probe 1, red probe 2.
    void parseConfig(const std::string& t) {
        AnalyzerConfig c;
        c.raw = t;
        ++configs;
        // Fields separated by ",": 0L<d> /<d> O<x> F<hh> <hhhh> T<hhhh> <p|P><digits>
        std::vector<std::string> f;
        size_t start = 0;
        for (;;) {
            size_t comma = t.find(',', start);
            f.push_back(t.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        // The whole string must parse in base; the value is cut to 32 bits before it becomes an
        // int.
        auto num = [](const std::string& s, int base, int& out) {
            if (s.empty()) return false;
            char* end = nullptr;
            unsigned long v = std::strtoul(s.c_str(), &end, base);
            out = int(uint32_t(v));
            return *end == 0;
        };
        bool ok =
            f.size() == 7 && f[0].size() > 2 && num(f[0].substr(2), 10, c.logicLevel) && f[1].size() > 1 &&
            f[1][0] == '/' && num(f[1].substr(1), 10, c.clockDivider) && f[2].size() > 1 && f[2][0] == 'O' &&
            f[3].size() > 1 && f[3][0] == 'F' && num(f[3].substr(1), 16, c.busFilter) && f[4].size() >= 4 &&
            num(f[4].substr(0, f[4].size() - 2), 16, c.dataFilterSwitches) &&
            num(f[4].substr(f[4].size() - 2), 16, c.dataFilter) && f[5].size() > 1 && f[5][0] == 'T' &&
            num(f[5].substr(1), 16, c.masterDivisor) && !f[6].empty() && (f[6][0] == 'p' || f[6][0] == 'P');
        if (f.size() > 2 && !f[2].empty()) c.o = f[2].substr(1);
        if (ok) {
            c.positiveLogic = f[6][0] == 'p';
            c.probes = f[6].substr(1);
            // Probe digits fill master, red, blue and white in order. A non-digit, or a count
            // other than 2 or 4, makes the configuration invalid.
            int* slots[] = {&c.probeMaster, &c.probeRed, &c.probeBlue, &c.probeWhite};
            for (size_t i = 0; i < c.probes.size() && i < 4; ++i) {
                if (c.probes[i] < '0' || c.probes[i] > '9') ok = false;
                *slots[i] = c.probes[i] - '0';
            }
            if (c.probes.size() != 2 && c.probes.size() != 4) ok = false;
            divisor = c.masterDivisor;
        }
        c.valid = ok;
        config = c;
    }

    // ---- capture (m held) ----
    void captureStart(int trig) {
        trigger = trig;
        capturing = true;
        overflowed = false;
        budget = 0;
        lastGen = Clock::now();
        if (source == Source::Script) appendCapture(script);
        if (source == Source::Traffic) gen = std::make_unique<TrafficGenerator>(traffic);
        cv.notify_all();
    }

    // Only clears the flag; formCaptureBlocks then sends whatever is buffered without waiting for
    // it to age.
    void captureStop() {
        capturing = false;
        cv.notify_all();
    }

    void appendCapture(const std::vector<uint8_t>& bytes) {
        if (bytes.empty()) return;
        // capBufSince marks when the buffer stopped being empty, which is what flushMs is measured
        // from.
        if (capBuf.empty()) capBufSince = Clock::now();
        capBuf.insert(capBuf.end(), bytes.begin(), bytes.end());
    }

    // Capture bytes not yet acknowledged: the buffer, queued capture blocks and the outstanding
    // block. This is compared against kAdapterBuffer.
    size_t pendingCapture() const {
        size_t n = capBuf.size();
        for (const auto& b : blockQueue)
            if (b.capture) n += b.data.size();
        if (outstanding && outstanding->capture) n += outstanding->data.size();
        return n;
    }

    // In rate mode, bytesPerSecond / 2 pairs per second, with the fraction carried in budget
    // (capped at 1e6). Example: at 1000 B/s after 5 ms, 2.5 pairs gives 2 now and 0.5 later. At
    // rate 0, the buffer is topped up to four blocks of at least 64 bytes: block size 32 and 100
    // buffered gives 78 pairs.
    void generate() {
        if (!capturing || source != Source::Traffic || !gen) return;
        auto now = Clock::now();
        size_t pairs;
        if (traffic.bytesPerSecond > 0) {
            budget += std::chrono::duration<double>(now - lastGen).count() * traffic.bytesPerSecond / 2.0;
            if (budget > 1e6) budget = 1e6;
            pairs = size_t(budget);
            budget -= double(pairs);
        } else {
            // As fast as the link takes them: keep a few blocks ready.
            size_t want = size_t(std::max(opt.blockSize, 64)) * 4;
            pairs = capBuf.size() < want ? (want - capBuf.size()) / 2 : 0;
        }
        lastGen = now;
        if (!pairs) return;
        std::vector<uint8_t> fresh;
        fresh.reserve(pairs * 2);
        gen->generate(pairs, fresh);
        // The whole batch is lost, and its budget stays spent, as events lost while the adapter
        // buffer is full.
        if (pendingCapture() + fresh.size() > kAdapterBuffer) {
            overflowed = true;  // the adapter's buffer is full: these events are lost
            return;
        }
        if (overflowed) {
            overflowed = false;
            appendCapture({StatusBufferFull, 0x00});
        }
        appendCapture(fresh);
    }

    void formCaptureBlocks() {
        size_t queued = 0;
        for (const auto& b : blockQueue)
            if (b.capture) ++queued;
        // Every block holds whole pairs, since the receiver pairs the bytes of each buffer it
        // takes from its start: full blocks only with an even block size, short blocks of an
        // even length below the block size (up to 254 when that leaves no room).
        const size_t full = opt.blockSize > 0 ? size_t(opt.blockSize) : 0;
        const bool fullBlocks = full >= 2 && full % 2 == 0;
        const size_t shortMax = (full > 2 && full <= 255 ? full - 1 : 254) & ~size_t(1);
        // At most two capture blocks wait in the queue, so a request from the client is not stuck
        // behind a long backlog.
        while (queued < 2 && !capBuf.empty()) {
            size_t n;
            if (fullBlocks && capBuf.size() >= full) {
                n = full;
            } else {
                bool old = Clock::now() - capBufSince >= std::chrono::milliseconds(flushMs);
                const bool room = fullBlocks || capBuf.size() < shortMax;  // more may join this block
                // A partial block waits while capture runs, the buffer is younger than flushMs,
                // the generator has more, the source is not a script, and the block could still
                // grow. Otherwise it goes out now.
                if (capturing && !old && (!gen || !gen->exhausted()) && source != Source::Script && room)
                    break;
                n = std::min(capBuf.size(), shortMax);
                if (n > 1) n &= ~size_t(1);
            }
            OutBlock b;
            b.capture = true;
            b.data.assign(capBuf.begin(), capBuf.begin() + long(n));
            capBuf.erase(capBuf.begin(), capBuf.begin() + long(n));
            // Resets the age, so bytes left behind wait their own flushMs.
            capBufSince = Clock::now();
            blockQueue.push_back(std::move(b));
            ++queued;
        }
    }

    // Sends what may be sent now; called on the I/O thread with m held.
    void pump() {
        // A passed deadline counts as a timeout and is handled like a NAK.
        auto now = Clock::now();
        if (outstanding && now >= outstanding->deadline) {
            ++stats.blockTimeouts;
            resendOrDrop();
        }
        // Deferred replies go out only once no block awaits an answer, including just after one
        // was acknowledged or dropped in this call.
        if (!outstanding) {
            while (!deferredReplies.empty()) {
                outs.push_back({0, std::move(deferredReplies.front()), true});
                deferredReplies.pop_front();
            }
        }
        generate();
        formCaptureBlocks();
        // A new block starts only when none is outstanding, the simulator is not silent, and the
        // reply window has passed.
        if (!outstanding && !blockQueue.empty() && !silent && now >= replyAckUntil) {
            outstanding = std::move(blockQueue.front());
            blockQueue.pop_front();
            sendBlockNow();
        }
    }

    // Polls every 1 ms while block or capture work is pending, so deadlines and generation are
    // checked often; otherwise every 50 ms.
    int nextTimeoutMs() const {
        if (outstanding || !blockQueue.empty() || !capBuf.empty()) return 1;
        if (capturing && source == Source::Traffic) return 1;
        return 50;
    }

    // Swaps outs out under m and writes without it. Delays are slept on the I/O thread, so reading
    // input waits as well.
    void flushOuts() {
        std::vector<Out> list;
        {
            std::lock_guard<std::mutex> l(m);
            list.swap(outs);
        }
        for (auto& o : list) {
            if (o.delayMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(o.delayMs));
            if (o.reply) {
                std::lock_guard<std::mutex> l(m);
                if (outstanding) {
                    // A block awaits its ACK: the answer would be taken for the reply's.
                    deferredReplies.push_back(std::move(o.bytes));
                    continue;
                }
                // For 20 ms after a reply is written, pump starts no block, so the next ACK or NAK
                // is taken for this reply.
                replyAckUntil = Clock::now() + std::chrono::milliseconds(20);
            }
            writeAll(o.bytes);
        }
    }

    // Each pass: read input or drain wake bytes, write what the input produced, pump, then write
    // what pump produced. readPaused is read when the poll is set up; pauseReading wakes the loop
    // to poll again. On hang-up or error it sleeps 2 ms instead of spinning.
    void loop() {
        std::vector<uint8_t> buf(4096);
        while (!quit) {
            int timeout;
            {
                std::lock_guard<std::mutex> l(m);
                timeout = nextTimeoutMs();
            }
            pollfd p[2] = {{master, short(readPaused ? 0 : POLLIN), 0}, {wakeRd, POLLIN, 0}};
            int r = ::poll(p, 2, timeout);
            if (quit) break;
            if (r > 0 && (p[1].revents & POLLIN)) {
                char tmp[64];
                while (::read(wakeRd, tmp, sizeof tmp) > 0) {
                }
            }
            if (r > 0 && (p[0].revents & POLLIN)) {
                ssize_t n = ::read(master, buf.data(), buf.size());
                if (n > 0) {
                    std::lock_guard<std::mutex> l(m);
                    keep(rawIn, buf.data(), size_t(n));
                    for (ssize_t i = 0; i < n; ++i) onByte(buf[size_t(i)]);
                    cv.notify_all();
                }
            } else if (r > 0 && (p[0].revents & (POLLHUP | POLLERR))) {
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            flushOuts();
            {
                std::lock_guard<std::mutex> l(m);
                pump();
            }
            flushOuts();
        }
    }
};

// ====================================================================================

Simulator::Simulator() : Simulator(Options{}) {}

// Copies the options into fields that setters may change later. The ack timeout and send limit are
// raised to at least 1, so every block goes out once and gets a deadline.
Simulator::Simulator(Options options) : d(new Impl) {
    d->opt = std::move(options);
    d->firmware = d->opt.firmware;
    d->serial = d->opt.serial;
    d->pll = d->opt.pll;
    d->autoReady = d->opt.autoReady;
    if (d->opt.blockAckTimeoutMs < 1) d->opt.blockAckTimeoutMs = 1;
    if (d->opt.blockMaxSends < 1) d->opt.blockMaxSends = 1;
}

Simulator::~Simulator() {
    stop();
}

// Runs entirely under m. On failure, fail records the step with errno and closes every descriptor
// opened so far. An existing link is replaced, but any other file at the link name is left alone
// and start fails with EEXIST. The thread starts only after isRunning is set.
bool Simulator::start() {
    if (running()) return true;
    if (d->thread.get_id() == std::this_thread::get_id()) return false;  // from a reply handler
    if (d->thread.joinable()) d->thread.join();                          // ended from its own handler earlier
    std::lock_guard<std::mutex> l(d->m);
    if (d->isRunning) return true;
    d->error.clear();
    d->dir = d->opt.portDir.empty() ? defaultPortDir() : d->opt.portDir;
    auto fail = [&](const std::string& what) {
        d->error = what + ": " + std::strerror(errno);
        for (int* fd : {&d->master, &d->slaveHold, &d->wakeRd, &d->wakeWr})
            if (*fd >= 0) ::close(*fd), *fd = -1;
        return false;
    };
    if (!makeDirs(d->dir)) return fail("cannot create port folder " + d->dir);
    d->master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (d->master < 0) return fail("posix_openpt");
    if (::grantpt(d->master) != 0 || ::unlockpt(d->master) != 0) return fail("grantpt/unlockpt");
    char name[128];
    if (::ptsname_r(d->master, name, sizeof name) != 0) return fail("ptsname");
    d->slave = name;
    // Holding the slave open keeps its raw settings and spares the master the hang-ups
    // between the clients' opens.
    d->slaveHold = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (d->slaveHold < 0) return fail("open " + d->slave);
    setRaw(d->slaveHold);
    setRaw(d->master);
    ::fcntl(d->master, F_SETFL, ::fcntl(d->master, F_GETFL) | O_NONBLOCK);
    int pipefd[2];
    if (::pipe2(pipefd, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe");
    d->wakeRd = pipefd[0];
    d->wakeWr = pipefd[1];
    d->link = d->dir + "/" + d->opt.portName;
    struct stat st {};
    if (::lstat(d->link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            errno = EEXIST;
            return fail("not a link, left alone: " + d->link);
        }
        ::unlink(d->link.c_str());
    }
    // The link names the slave path, so clients open the pty through the stable port name.
    if (::symlink(name, d->link.c_str()) != 0) return fail("symlink " + d->link);
    d->quit = false;
    d->isRunning = true;
    d->thread = std::thread([this] { d->loop(); });
    return true;
}

// Sets quit under m and wakes the thread. It joins before taking writeMutex, then takes writeMutex
// and m in writeAll's order, so a sendRaw in progress finishes before master closes. After the
// first call, a later stop only joins and returns.
void Simulator::stop() {
    // A reply handler may end the simulator from the I/O thread itself: then the thread is
    // joined later (next stop, start or the destructor).
    const bool self = d->thread.joinable() && d->thread.get_id() == std::this_thread::get_id();
    {
        std::lock_guard<std::mutex> l(d->m);
        d->quit = true;
        d->wake();
    }
    if (!self && d->thread.joinable()) d->thread.join();
    std::lock_guard<std::mutex> wl(d->writeMutex);
    std::lock_guard<std::mutex> l(d->m);
    if (!d->isRunning) return;
    // Remove the link only while it still points at our pty.
    char target[256];
    // The buffer holds 255 bytes, so a longer target never matches and the link stays.
    ssize_t n = ::readlink(d->link.c_str(), target, sizeof target - 1);
    if (n > 0 && std::string(target, size_t(n)) == d->slave) ::unlink(d->link.c_str());
    for (int* fd : {&d->master, &d->slaveHold, &d->wakeRd, &d->wakeWr})
        if (*fd >= 0) ::close(*fd), *fd = -1;
    d->isRunning = false;
    d->capturing = false;
    d->cv.notify_all();
}

bool Simulator::running() const {
    std::lock_guard<std::mutex> l(d->m);
    return d->isRunning;
}
std::string Simulator::lastError() const {
    std::lock_guard<std::mutex> l(d->m);
    return d->error;
}
std::string Simulator::portName() const {
    return d->opt.portName;
}
std::string Simulator::portDir() const {
    std::lock_guard<std::mutex> l(d->m);
    // Before start, this is the folder start would use; afterwards, the one it did use.
    return d->dir.empty() ? (d->opt.portDir.empty() ? defaultPortDir() : d->opt.portDir) : d->dir;
}
std::string Simulator::linkPath() const {
    return portDir() + "/" + d->opt.portName;
}
std::string Simulator::slavePath() const {
    std::lock_guard<std::mutex> l(d->m);
    return d->slave;
}

// ---- wire side ----
void Simulator::setBlockSize(int blockSize) {
    std::lock_guard<std::mutex> l(d->m);
    d->opt.blockSize = blockSize;
}
void Simulator::setBlockSizeReply(const std::string& raw) {
    std::lock_guard<std::mutex> l(d->m);
    d->blockSizeReply = raw;
}
int Simulator::blockSize() const {
    std::lock_guard<std::mutex> l(d->m);
    return d->opt.blockSize;
}
void Simulator::setReply(const std::string& telegram, const std::string& reply) {
    std::lock_guard<std::mutex> l(d->m);
    d->replies[telegram] = reply;
}
void Simulator::clearReplies() {
    std::lock_guard<std::mutex> l(d->m);
    d->replies.clear();
}
void Simulator::setReplyHandler(std::function<std::optional<std::string>(const std::string&)> handler) {
    std::lock_guard<std::mutex> l(d->m);
    d->handler = std::move(handler);
}
std::vector<std::string> Simulator::receivedTelegrams() const {
    std::lock_guard<std::mutex> l(d->m);
    return d->telegrams;
}
std::vector<uint8_t> Simulator::rawReceived() const {
    std::lock_guard<std::mutex> l(d->m);
    return d->rawIn;
}
std::vector<uint8_t> Simulator::rawSent() const {
    std::lock_guard<std::mutex> l(d->m);
    return d->rawOut;
}
Stats Simulator::stats() const {
    std::lock_guard<std::mutex> l(d->m);
    return d->stats;
}
void Simulator::clearLog() {
    std::lock_guard<std::mutex> l(d->m);
    d->telegrams.clear();
    d->rawIn.clear();
    d->rawOut.clear();
    d->binIn.clear();
    d->busLog.clear();
    d->capSent.clear();
    d->capSentCount = 0;
    d->stats = Stats{};
}
// The condition runs without m, so getters that take m may be used in it. The wait wakes on cv or
// every 2 ms, which catches changes that do not notify cv. A condition that already holds returns
// true even with a zero timeout.
bool Simulator::waitFor(const std::function<bool()>& condition, int timeoutMs) const {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (Clock::now() >= deadline) return false;
        std::unique_lock<std::mutex> l(d->m);
        d->cv.wait_for(l, std::chrono::milliseconds(2));
    }
    return true;
}
bool Simulator::waitForTelegrams(size_t n, int timeoutMs) const {
    return waitFor([&] { return receivedTelegrams().size() >= n; }, timeoutMs);
}
bool Simulator::waitForRaw(size_t n, int timeoutMs) const {
    return waitFor([&] { return rawReceived().size() >= n; }, timeoutMs);
}

// ---- faults ----
void Simulator::nakNextFrames(int n) {
    std::lock_guard<std::mutex> l(d->m);
    // Also cancels a pending switch to silence from nakThenSilence.
    d->nakFrames = n;
    d->silentAfterNaks = false;
}
// With n > 0, the next n good frames get NAKs and then the simulator falls silent; with n <= 0, it
// is silent at once.
void Simulator::nakThenSilence(int n) {
    std::lock_guard<std::mutex> l(d->m);
    d->nakFrames = n;
    d->silentAfterNaks = n > 0;
    if (n <= 0) d->silent = true;
}
void Simulator::ignoreNextFrames(int n) {
    std::lock_guard<std::mutex> l(d->m);
    d->ignoreFrames = n;
}
void Simulator::wrongChecksumNext(int n) {
    std::lock_guard<std::mutex> l(d->m);
    d->wrongChecksum = n;
}
void Simulator::setSilent(bool silent) {
    std::lock_guard<std::mutex> l(d->m);
    d->silent = silent;
}
void Simulator::setAckDelayMs(int ms) {
    std::lock_guard<std::mutex> l(d->m);
    d->ackDelayMs = ms;
}
void Simulator::setReplyDelayMs(int ms) {
    std::lock_guard<std::mutex> l(d->m);
    d->replyDelayMs = ms;
}
void Simulator::setReplyDelayFor(const std::string& telegram, int ms) {
    std::lock_guard<std::mutex> l(d->m);
    if (ms < 0)
        d->replyDelayFor.erase(telegram);
    else
        d->replyDelayFor[telegram] = ms;
}
void Simulator::sendAfterNextNak(const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> l(d->m);
    d->afterNak = bytes;
}
// Written from the caller's thread, past outs and reply deferral, under writeMutex. It does
// nothing when not running.
void Simulator::sendRaw(const std::vector<uint8_t>& bytes) {
    d->writeAll(bytes);
}
void Simulator::cutNextReply() {
    std::lock_guard<std::mutex> l(d->m);
    d->cutReply = true;
}
void Simulator::controlByteBeforeChecksum(uint8_t c) {
    std::lock_guard<std::mutex> l(d->m);
    d->controlBeforeChecksum = c;
}
// The link and pty disappear as in stop, so the client sees the adapter vanish.
void Simulator::vanish() {
    stop();
}
// Needs no m: the flag is atomic, and the wake makes loop rebuild its poll with the new flag.
void Simulator::pauseReading(bool paused) {
    d->readPaused = paused;
    d->wake();
}

// ---- identification ----
void Simulator::setFirmware(const std::string& text) {
    std::lock_guard<std::mutex> l(d->m);
    d->firmware = text;
}
void Simulator::setSerial(const std::string& text) {
    std::lock_guard<std::mutex> l(d->m);
    d->serial = text;
}
void Simulator::setPll(bool pll) {
    std::lock_guard<std::mutex> l(d->m);
    d->pll = pll;
}
void Simulator::setOptionsReply(const std::string& raw) {
    std::lock_guard<std::mutex> l(d->m);
    d->optionsReply = raw;
}

// ---- configuration ----
AnalyzerConfig Simulator::lastConfig() const {
    std::lock_guard<std::mutex> l(d->m);
    return d->config;
}
size_t Simulator::configCount() const {
    std::lock_guard<std::mutex> l(d->m);
    return d->configs;
}
int Simulator::busClockDivisor() const {
    std::lock_guard<std::mutex> l(d->m);
    return d->divisor;
}

// ---- bus ----
void Simulator::addDevice(uint8_t address, const DeviceConfig& config) {
    std::lock_guard<std::mutex> l(d->m);
    d->bus.addDevice(address, config);
}
void Simulator::removeDevice(uint8_t address) {
    std::lock_guard<std::mutex> l(d->m);
    d->bus.removeDevice(address);
}
void Simulator::clearDevices() {
    std::lock_guard<std::mutex> l(d->m);
    d->bus.clear();
}
std::vector<uint8_t> Simulator::memory(uint8_t address) const {
    std::lock_guard<std::mutex> l(d->m);
    return d->bus.memory(address);
}
void Simulator::setMemory(uint8_t address, size_t offset, const std::vector<uint8_t>& bytes) {
    std::lock_guard<std::mutex> l(d->m);
    d->bus.setMemory(address, offset, bytes);
}
void Simulator::setAddressStatus(uint8_t address, const std::string& status, int n) {
    std::lock_guard<std::mutex> l(d->m);
    d->bus.setAddressStatus(address, status, n);
}
void Simulator::failNextBus(const std::string& status, int n) {
    std::lock_guard<std::mutex> l(d->m);
    d->bus.failNext(status, n);
}
std::vector<std::string> Simulator::busLog() const {
    std::lock_guard<std::mutex> l(d->m);
    return d->busLog;
}

// ---- blocks ----
void Simulator::sendReady() {
    // DC1 written directly from the caller's thread, as with autoReady.
    d->writeAll({DC1});
}
void Simulator::setAutoReady(bool on) {
    std::lock_guard<std::mutex> l(d->m);
    d->autoReady = on;
}
void Simulator::nakNextBlocks(int n) {
    std::lock_guard<std::mutex> l(d->m);
    d->nakBlocks = n;
}
std::vector<uint8_t> Simulator::binaryReceived() const {
    std::lock_guard<std::mutex> l(d->m);
    return d->binIn;
}
void Simulator::setBinaryTxData(const std::vector<uint8_t>& data) {
    std::lock_guard<std::mutex> l(d->m);
    // Rewinding the cursor means the next request starts at the new data's first byte.
    d->txData = data;
    d->txPos = 0;
}

// ---- capture ----
bool Simulator::captureRunning() const {
    std::lock_guard<std::mutex> l(d->m);
    return d->capturing;
}
int Simulator::captureTrigger() const {
    std::lock_guard<std::mutex> l(d->m);
    return d->trigger;
}
// Used at the next capture start; a running capture is not changed.
void Simulator::setCaptureScript(const std::vector<uint8_t>& pairs) {
    std::lock_guard<std::mutex> l(d->m);
    d->script = pairs;
    d->source = Impl::Source::Script;
}
void Simulator::setCaptureTraffic(const TrafficOptions& options) {
    std::lock_guard<std::mutex> l(d->m);
    d->traffic = options;
    d->source = Impl::Source::Traffic;
    // A running capture switches to the new generator at once; otherwise the generator is made at
    // the next start.
    if (d->capturing) d->gen = std::make_unique<TrafficGenerator>(options);
    d->wake();
}
void Simulator::setCaptureIdle() {
    std::lock_guard<std::mutex> l(d->m);
    // generate stops producing for a running capture, while data already buffered is still sent.
    d->source = Impl::Source::Idle;
}
void Simulator::setCaptureFlushMs(int ms) {
    std::lock_guard<std::mutex> l(d->m);
    d->flushMs = ms;
}
std::vector<uint8_t> Simulator::captureSent() const {
    std::lock_guard<std::mutex> l(d->m);
    return d->capSent;
}
size_t Simulator::captureBytesSent() const {
    std::lock_guard<std::mutex> l(d->m);
    return d->capSentCount;
}
size_t Simulator::captureBytesPending() const {
    std::lock_guard<std::mutex> l(d->m);
    return d->pendingCapture();
}
bool Simulator::waitCaptureIdle(int timeoutMs) const {
    return waitFor(
        [&] {
            std::lock_guard<std::mutex> l(d->m);
            return !d->capturing && d->pendingCapture() == 0;
        },
        timeoutMs);
}
// Blocks of 1 to 255 bytes are queued as capture blocks behind other blocks; other sizes are
// ignored. They skip capBuf and its pair rule, but count in pendingCapture and toward
// formCaptureBlocks' limit of two.
void Simulator::sendCaptureBlock(const std::vector<uint8_t>& data) {
    if (data.empty() || data.size() > 255) return;
    std::lock_guard<std::mutex> l(d->m);
    Impl::OutBlock b;
    b.capture = true;
    b.data = data;
    d->blockQueue.push_back(std::move(b));
    d->wake();
}
void Simulator::startCapture(int trigger) {
    std::lock_guard<std::mutex> l(d->m);
    // Same as a "1<n>" telegram; the wake lets the loop start sending without waiting out its
    // poll.
    d->captureStart(trigger);
    d->wake();
}
void Simulator::stopCapture() {
    std::lock_guard<std::mutex> l(d->m);
    d->captureStop();
    d->wake();
}

}  // namespace rafusim
