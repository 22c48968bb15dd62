// Measures how closely the protocol's waits hold their length: the discovery listening window,
// the acknowledgement wait of a factory-reset command, and a precise against a default (coarse)
// QCoro wait of the same length, all started at once. Prints each figure and its deviation.
//
//   protocol_wait_bench [--ms N] [--rounds N]
// No datagram leaves the machine: the interface list is empty, so only the waits run.

#include "discovery/DeviceCommands.h"
#include "discovery/Discovery.h"
#include "discovery/NetworkInterfaces.h"
#include "discovery/PreciseSleep.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLoggingCategory>
#include <QStringList>

#include <QCoro/QCoroTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace tarvek;

namespace {
struct Measure {
    const char* name;
    std::function<QCoro::Task<void>()> wait;
    std::vector<qint64> elapsedMs;
};

QCoro::Task<void> timed(Measure& m, int* pending) {
    QElapsedTimer clock;
    clock.start();
    auto task = m.wait();
    co_await task;
    m.elapsedMs.push_back(clock.elapsed());
    if (--*pending == 0)
        QCoreApplication::quit();
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tarvek.info=false"));
    const QStringList args = app.arguments();
    int ms = 3000;
    int rounds = 1;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--ms") && i + 1 < args.size())
            ms = args[++i].toInt();
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = args[++i].toInt();
    }
    ScopedInterfaceProvider none([] { return QList<NetworkInterfaceInfo>(); });

    std::vector<Measure> measures = {
        {"discovery listening window",
         [ms]() -> QCoro::Task<void> {
             auto t = sendAndListenMulticast(std::nullopt, DiscoveryTimings{ms, ms, ms, 1});
             co_await t;
         },
         {}},
        {"factory-reset acknowledgement wait",
         [ms]() -> QCoro::Task<void> {
             auto t = sendFactoryResetCommand(QByteArray::fromHex("020000000001"), ms);
             co_await t;
         },
         {}},
        {"precise wait (preciseSleep)",
         [ms]() -> QCoro::Task<void> {
             auto t = preciseSleep(std::chrono::milliseconds(ms));
             co_await t;
         },
         {}},
        {"default wait (QCoro::sleepFor, coarse)",
         [ms]() -> QCoro::Task<void> {
             auto t = QCoro::sleepFor(std::chrono::milliseconds(ms));
             co_await t;
         },
         {}},
    };
    for (int r = 0; r < rounds; ++r) {
        int pending = int(measures.size());
        std::vector<QCoro::Task<void>> running;
        for (auto& m : measures)
            running.push_back(timed(m, &pending));
        app.exec();
    }
    std::printf("waits of %d ms, %d round(s), started together:\n", ms, rounds);
    for (const auto& m : measures) {
        qint64 worst = 0;
        for (qint64 e : m.elapsedMs)
            worst = qMax(worst, qAbs(e - ms));
        std::printf("  %-42s last %6lld ms, worst deviation %5lld ms (%.2f %%)\n", m.name,
                    static_cast<long long>(m.elapsedMs.back()), static_cast<long long>(worst),
                    100.0 * double(worst) / ms);
    }
    return 0;
}
