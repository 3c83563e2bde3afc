// How long the link's sends and quits take when the adapter stays silent, and a send on a
// closed port: the bounds the library's header gives. Prints min, median and max in ms.
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "rafusim.h"
#include "vl-com.h"

namespace {

// Times each call on its own with the steady clock, in milliseconds. The printed result is the
// return value of the last call only.
void measure(const char* what, int runs, const std::function<int()>& call) {
    std::vector<double> ms;
    int result = 0;
    for (int i = 0; i < runs; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        result = call();
        ms.push_back(
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    }
    // After sorting, the front is the minimum, the back the maximum, and the element at size/2 the
    // median. For 10 runs that is the sixth smallest.
    std::sort(ms.begin(), ms.end());
    std::printf("%-44s result %2d  min %7.1f  median %7.1f  max %7.1f ms\n", what, result, ms.front(),
                ms[ms.size() / 2], ms.back());
}

int send(const char* payload) {
    // The BSTR holds the payload's bytes with no terminator counted, and it is freed after the
    // send.
    BSTR p = SysAllocStringByteLen(payload, static_cast<uint32_t>(std::char_traits<char>::length(payload)));
    const int r = VlCOMSendTelegram(&p);
    SysFreeString(p);
    return r;
}

}  // namespace

int main(int argc, char** argv) {
    // The run count comes from the first argument, 10 by default.
    const int runs = argc > 1 ? atoi(argv[1]) : 10;
    char tmpl[] = "/tmp/link-send-bench-XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    // The same fresh folder goes to the environment variable and to the simulator's options.
    setenv("VLCOM_PORT_DIR", dir.c_str(), 1);
    rafusim::Simulator::Options o;
    o.portDir = dir;
    rafusim::Simulator sim(o);
    if (!sim.start()) return 1;
    BSTR port = SysAllocStringByteLen("COM1", 4);
    int32_t baud = 9600;
    VlCOMPortSel(&port, &baud);
    SysFreeString(port);
    // Any answer other than 64 ends the run with exit code 2, before any measurement.
    if (VlCOMOpenPort() != 64) return 2;

    measure("send, adapter answers", runs, [] { return send("$"); });
    // From here the simulator is silent with auto-ready off, so the next three measurements time
    // waits that get no answer.
    sim.setAutoReady(false);
    sim.setSilent(true);
    measure("send, adapter silent", runs, [] { return send("$"); });
    measure("VlCOMQuitTxBin, no DC1", runs, [] {
        VlCOMQuitTxBin();
        return 0;
    });
    measure("VlCOMQuitRxBin, no ESC echo", runs, [] {
        VlCOMQuitRxBin();
        return 0;
    });
    // With silence off again, the rx quit gets its echo at once.
    sim.setSilent(false);
    measure("VlCOMQuitRxBin, echo at once", runs, [] {
        VlCOMQuitRxBin();
        return 0;
    });
    VlCOMClosePort();
    measure("send, port closed", runs, [] { return send("$"); });
    sim.stop();
    // rmdir removes the folder only when it is empty.
    rmdir(dir.c_str());
    return 0;
}
