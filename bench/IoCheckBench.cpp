// Polls an 8-slot station on the simulated coupler over 127.0.0.1 with the I/O check and prints
// the requests per snapshot and the time per snapshot.
//
//   iocheck_bench [--snapshots N] [--log]
// Goals: at most one request per register type for a contiguous map (the status bits from 1000
// on are a second discrete-input range), and a snapshot in under 5 ms on loopback.

#include "coupler/ConnectSequence.h"
#include "coupler/Tarvek.h"
#include "iocheck/IoCheck.h"
#include "sim/SimCoupler.h"
#include "sim/SimServer.h"

#include "common/Log.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QStringList>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tarvek;

namespace {

// Filled by the coroutine and read by main after the event loop ends. It belongs to main, so the
// figures outlive the coroutine. Each finished snapshot adds one entry to ms.
struct Result {
    int snapshots = 0;
    int requests = 0;
    int stale = 0;
    std::vector<double> ms;
    bool connected = false;
    bool done = false;
};

// Takes the coupler and the result by reference across suspensions, so the caller must keep both
// alive until done is set.
QCoro::Task<void> run(Tarvek& coupler, quint16 port, int snapshots, Result& result) {
    auto connecting =
        runConnectSequence(coupler, QStringLiteral("127.0.0.1"), port, std::nullopt, [](const Notice&) {});
    const ConnectOutcome outcome = co_await connecting;
    // Any other outcome skips the polling but still reaches the disconnect and the quit below, so
    // main is not left waiting.
    result.connected = outcome == ConnectOutcome::handedOver;
    if (result.connected) {
        iocheck::IoCheck check(coupler);
        for (int i = 0; i < snapshots; ++i) {
            QElapsedTimer t;
            // Runs from the poll call until the coroutine resumes with the snapshot, so the wait
            // for the replies is included.
            t.start();
            auto polled = check.poll();
            const iocheck::IoSnapshot snap = co_await polled;
            result.ms.push_back(double(t.nsecsElapsed()) / 1e6);
            result.requests += snap.requests;
            // Adds 0 or 1, so this counts snapshots with something stale in them, not stale
            // points.
            result.stale += snap.anyStale();
            ++result.snapshots;
        }
        // Printed after the loop, which keeps this output out of the timings. A block appears as
        // its start address plus its length, such as 1000+16.
        std::printf("read blocks:");
        for (const auto& b : check.points().blocks)
            std::printf(" %s %d+%d", qPrintable(iocheck::typeName(b.type)), b.address, b.count);
        std::printf("\npoints: %zu channels, %zu status bits\n", check.points().points.size(),
                    check.points().status.size());
    }
    coupler.disconnect();
    // Set before quitting because quit() has no effect when the event loop is not running yet;
    // main looks at this flag to decide whether to enter it.
    result.done = true;
    QCoreApplication::quit();
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    int snapshots = 2000;
    bool log = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--snapshots") && i + 1 < args.size())
            snapshots = std::max(1, args[++i].toInt());
        else if (args[i] == QLatin1String("--log"))
            log = true;
    }
    // With --log both outputs stay on, and the time spent writing them becomes part of the
    // snapshot times.
    if (!log) {
        QLoggingCategory::setFilterRules(QStringLiteral("tarvek.info=false"));
        setConsoleSink([](const QString&) {});
    }

    const QStringList modules = {"TK-102", "TK-206", "TK-301", "TK-403",
                                 "TK-410", "TK-409", "TK-503", "TK-601"};
    sim::SimCoupler device(modules);
    device.logToStderr = false;
    sim::SimServer server(device);
    // Port 0 lets the system choose; the port actually bound is passed to the coroutine below.
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }
    Tarvek coupler;
    Result result;
    auto task = run(coupler, server.port(), snapshots, result);
    if (!result.done)
        app.exec();
    // Also keeps the statistics below from working on an empty list, where size() - 1 would wrap
    // round.
    if (!result.connected || result.snapshots == 0) {
        std::fprintf(stderr, "no connection to the simulated coupler\n");
        return 1;
    }
    std::vector<double> sorted = result.ms;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : sorted)
        sum += v;
    // Picks the sample at fraction q of the sorted times: for 2000 snapshots, 0.95 gives index
    // 1900. The limit keeps a q of 1 on the last sample.
    const auto at = [&](double q) {
        return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))];
    };
    std::printf("station: %s\n", qPrintable(modules.join(QLatin1Char(','))));
    std::printf("snapshots: %d, stale: %d\n", result.snapshots, result.stale);
    std::printf("requests per snapshot: %.2f\n", double(result.requests) / result.snapshots);
    std::printf("time per snapshot: mean %.3f ms, median %.3f ms, p95 %.3f ms, max %.3f ms\n",
                sum / double(sorted.size()), at(0.5), at(0.95), sorted.back());
    // The exit status reflects stale snapshots; the goals for requests and time are left for the
    // reader to judge from the printed figures.
    return result.stale == 0 ? 0 : 1;
}
