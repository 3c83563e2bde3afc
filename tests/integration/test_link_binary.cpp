// Binary block transfer in both directions and the capture buffer.
#include "test_link_fixture.h"

using namespace linktest;
using rafusim::DC2;
using rafusim::DC4;
using rafusim::ENQ;
using rafusim::EOT;
using rafusim::ESC;

namespace {

std::string pattern(size_t n) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 151 + 3) & 0xFF);
    return s;
}

class Binary : public LinkTest {
  protected:
    void SetUp() override {
        LinkTest::SetUp();
        ASSERT_EQ(openPort(), 64);
        sim->clearLog();
    }
    int32_t sendBin(const std::string& data) {
        BSTR d = data.empty() ? nullptr : make(data);
        int32_t r = VlCOMSendBIN(&d);
        SysFreeString(d);
        return r;
    }
    std::string receive(int32_t count) { return take(VlCOMBinEmpfang(&count)); }
    // A quit returns once an echo is back, one left over from an earlier quit too, so the
    // simulator may read its ESCs only afterwards. It reads in order: once it acknowledged a
    // telegram sent after them, all of them are counted.
    size_t escsOfTheQuit() {
        EXPECT_EQ(send("x"), 0);
        return sim->stats().escReceived;
    }
};

}  // namespace

TEST_F(Binary, SendsFullAndShortBlocks) {
    const std::string data = pattern(100);
    sim->sendReady();  // every block waits for DC1, the first included
    EXPECT_EQ(sendBin(data), 0);
    EXPECT_EQ(str(sim->binaryReceived()), data);
    std::vector<uint8_t> raw = sim->rawReceived();
    ASSERT_EQ(raw.size(), 66u + 39u);
    EXPECT_EQ(raw[0], ENQ);
    EXPECT_EQ(raw[66], EOT);
    EXPECT_EQ(raw[67], 36);
    VlCOMQuitTxBin();
    EXPECT_GE(escsOfTheQuit(), 1u);

    sim->clearLog();
    sim->sendReady();
    EXPECT_EQ(sendBin(pattern(128)), 0);
    raw = sim->rawReceived();
    // The quit above sends ESC until its echo is back; on a loaded machine a second ESC may
    // reach the simulator after clearLog(). The blocks are counted from the last such ESC.
    raw.erase(raw.begin(), std::find_if(raw.begin(), raw.end(), [](uint8_t b) { return b != ESC; }));
    ASSERT_EQ(raw.size(), 132u);  // two ENQ blocks and no EOT block
    EXPECT_EQ(raw[0], ENQ);
    EXPECT_EQ(raw[66], ENQ);
    EXPECT_EQ(str(sim->binaryReceived()), pattern(128));

    sim->clearLog();
    EXPECT_EQ(sendBin(""), 0);
    EXPECT_TRUE(sim->rawReceived().empty());
}

TEST_F(Binary, ThreeNaksGiveOne) {
    sim->sendReady();
    sim->nakNextBlocks(3);
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(sendBin(pattern(10)), 1);
    long long ms = msSince(t0);
    EXPECT_GE(ms, 700);  // three times 6 + 250 ms
    EXPECT_LT(ms, 4000);
    EXPECT_EQ(sim->stats().naksSent, 3u);
}

TEST_F(Binary, NoReadyGivesThree) {
    sim->setAutoReady(false);
    VlCOMQuitTxBin();  // takes a DC1 left over from an earlier transfer, if any
    sim->clearLog();
    auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(sendBin(pattern(10)), 3);
    long long ms = msSince(t0);
    EXPECT_GE(ms, 240);
    EXPECT_LT(ms, 3000);
    // Nothing was sent but, on a loaded machine, an ESC of the quit above read late.
    const std::vector<uint8_t> raw = sim->rawReceived();
    EXPECT_EQ(size_t(std::count(raw.begin(), raw.end(), ESC)), raw.size());
}

TEST_F(Binary, NoAnswerAfterABlockGivesTwo) {
    sim->setAutoReady(false);
    sim->sendReady();
    ASSERT_TRUE(waitUntil([&] {
        std::vector<uint8_t> sent = sim->rawSent();
        return std::count(sent.begin(), sent.end(), rafusim::DC1) > 0;
    }));
    sim->setSilent(true);
    EXPECT_EQ(sendBin(pattern(20)), 2);
    EXPECT_EQ(sim->rawReceived().size(), 23u);  // one short block, sent once
}

TEST_F(Binary, ReceivesRequestedBlocks) {
    const std::string data = pattern(300);
    sim->setBinaryTxData(std::vector<uint8_t>(data.begin(), data.end()));
    EXPECT_EQ(receive(100), data.substr(0, 100));
    std::vector<uint8_t> raw = sim->rawReceived();
    // DC2 for the full block, DC4 and 36 for the rest; ACKs between them.
    std::vector<uint8_t> requests;
    for (size_t i = 0; i < raw.size(); ++i) {
        if (raw[i] == DC2) requests.push_back(DC2);
        if (raw[i] == DC4 && i + 1 < raw.size()) {
            requests.push_back(DC4);
            requests.push_back(raw[i + 1]);
        }
    }
    EXPECT_EQ(requests, (std::vector<uint8_t>{DC2, DC4, 36}));
    EXPECT_EQ(sim->stats().dc2Received, 1u);
    EXPECT_EQ(sim->stats().dc4Received, 1u);
    EXPECT_EQ(receive(0), "");
    EXPECT_EQ(receive(-5), "");

    sim->clearLog();
    VlCOMQuitRxBin();  // the simulator echoes ESC
    // The echo stops the rounds before the last of the 300, also when on a loaded machine it
    // comes only after a few more ESCs.
    const size_t escs = escsOfTheQuit();
    EXPECT_GE(escs, 1u);
    EXPECT_LT(escs, 300u);
}

TEST_F(Binary, ARequestGetsItsBlocksWhileAnotherThreadPolls) {
    const std::string data = pattern(300);
    sim->setBinaryTxData(std::vector<uint8_t>(data.begin(), data.end()));
    std::atomic<bool> done{false};
    std::string polled;
    std::thread poller([&] {
        while (!done) polled += take(asGetRxBinBuf());
    });
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(receive(100), data.substr(0, 100));
        VlCOMQuitRxBin();  // the next request starts at the data's beginning again
    }
    done = true;
    poller.join();
    EXPECT_EQ(polled, "");
    sim->sendRaw(rafusim::frameBlock({'c'}, 64));  // afterwards the poller gets the blocks again
    EXPECT_TRUE(waitUntil([&] { return take(asGetRxBinBuf()) == "c"; }));
}

TEST_F(Binary, ReceiveWithoutBlockSize) {
    VlCOMClosePort();
    sim->setBlockSize(0);
    ASSERT_EQ(openPort(), 1);
    sim->clearLog();
    EXPECT_EQ(receive(100), "");
    ASSERT_TRUE(waitUntil([&] { return !sim->rawReceived().empty(); }));
    EXPECT_EQ(sim->rawReceived(), (std::vector<uint8_t>{ESC}));
    // Sending cannot cut blocks either: it fails without writing.
    sim->clearLog();
    sim->sendReady();
    EXPECT_EQ(sendBin(pattern(10)), 3);
    EXPECT_TRUE(sim->rawReceived().empty());
}

TEST_F(Binary, BlockSizeAboveTheCountByteIsRefusedForTransfers) {
    VlCOMClosePort();
    sim->setBlockSize(0x200);
    ASSERT_EQ(openPort(), 512);
    sim->clearLog();
    sim->sendReady();
    EXPECT_EQ(sendBin(pattern(600)), 3);
    EXPECT_TRUE(sim->binaryReceived().empty());
    EXPECT_EQ(receive(600), "");
}

TEST_F(Binary, CaptureBufferHandsOutWholeBlocksInOrder) {
    EXPECT_EQ(take(asGetRxBinBuf()), "");
    std::string a = pattern(10), b = pattern(20).substr(3, 20), c = "\x02\x03\x7F\x80\xFF";
    for (const std::string& s : {a, b, c})
        sim->sendRaw(rafusim::frameBlock(std::vector<uint8_t>(s.begin(), s.end()), 64));
    ASSERT_TRUE(waitUntil([&] { return sim->rawReceived().size() >= 3; }));
    EXPECT_EQ(take(asGetRxBinBuf()), a + b + c);
    EXPECT_EQ(take(asGetRxBinBuf()), "");
}

TEST_F(Binary, CaptureStreamArrivesCompleteWhilePolled) {
    rafusim::TrafficOptions t;
    t.bytesPerSecond = 92160;
    t.maxPairs = 20000;
    sim->setCaptureTraffic(t);
    sim->startCapture();
    std::string got;
    waitUntil(
        [&] {
            got += take(asGetRxBinBuf());
            return got.size() >= 40000;
        },
        20000);
    sim->stopCapture();
    ASSERT_TRUE(sim->waitCaptureIdle(5000));
    got += take(asGetRxBinBuf());
    EXPECT_GE(got.size(), 40000u);
    EXPECT_EQ(got.size(), sim->captureBytesSent());
    EXPECT_TRUE(got == str(sim->captureSent()));
}
