// Time of a firmware update to 1, 10 and 30 simulated couplers at once, through the fleet runner
// (one coupler object per device, pages sent in parallel on the one event loop). Every coupler is
// a tarvek-sim process on 127.0.0.1 that answers each request after --delay-ms (2 ms: a device's
// flash write). The start delay and the reboot wait of the session are set to 0, so the figures
// are the transfer itself.
//
//   fleet_firmware_bench [--size BYTES] [--delay-ms N] [--counts 1,10,30] [--jobs N]
// --jobs defaults to the number of couplers of each run (the tool's default is 8).

#include "BenchPaths.h"
#include "common/Log.h"
#include "fleet/FleetProcedures.h"
#include "fleet/FleetRunner.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <QCoro/QCoroTask>

#include <cstdio>
#include <memory>
#include <vector>

using namespace tarvek;

namespace {

// Fills the image with a repeatable pattern: byte 2 is 262 & 0xFF = 6. The i / 977 term shifts the
// pattern slowly, so it does not simply repeat every 256 bytes.
QByteArray firmwareImage(qsizetype size) {
    QByteArray image(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        image[i] = char((i * 131 + i / 977) & 0xFF);
    // The last marker ends at 1000 + 10 = 1010, hence the limit; a smaller image stays pure
    // pattern. Each replacement is as long as what it replaces, so the image keeps its requested
    // size.
    if (size >= 1010) {
        image.replace(512, 3, "TAR");
        image[515] = 1;
        image[516] = 2;
        image[517] = 0;
        image.replace(518, 16, QByteArray(16, '\0'));
        image.replace(1000, 10, "TARVEK_SIG");
    }
    return image;
}

// Port 0 lets the system choose an unused port. The probe closes when the function returns, which
// leaves the port for the simulator to bind.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Owns the simulator processes of one run. A target and an output path are added together for each
// process, so the same index means the same coupler in all three lists. If start() fails half way,
// the destructor still stops those already stored.
struct Sims {
    std::vector<std::unique_ptr<QProcess>> processes;
    std::vector<fleet::Target> targets;
    std::vector<QString> outputs;

    bool start(int count, int delayMs, const QString& dir) {
        for (int i = 0; i < count; ++i) {
            const quint16 port = freePort();
            auto p = std::make_unique<QProcess>();
            // Each simulator writes to its own file, so the images can be compared coupler by
            // coupler.
            const QString out = QStringLiteral("%1/fw-%2.bin").arg(dir).arg(i);
            p->setProgram(benchSimPath());
            p->setArguments({"--no-udp", "--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--delay-ms",
                             QString::number(delayMs), "--firmware-out", out});
            p->setStandardOutputFile(QProcess::nullDevice());
            p->setStandardErrorFile(QProcess::nullDevice());
            p->start();
            if (!p->waitForStarted(5000))
                return false;
            processes.push_back(std::move(p));
            fleet::Target t;
            t.host = QStringLiteral("127.0.0.1");
            t.port = port;
            targets.push_back(t);
            outputs.push_back(out);
        }
        // Every simulator listens before the clock starts.
        for (const auto& t : targets) {
            bool up = false;
            // A started process may not be listening yet, so the port is tried until a connection
            // succeeds. Each try waits at most 100 ms and a failed one is followed by a 20 ms
            // pause, so one simulator gets about 12 s at most.
            for (int attempt = 0; attempt < 100 && !up; ++attempt) {
                QTcpSocket s;
                s.connectToHost(t.host, quint16(t.port));
                up = s.waitForConnected(100);
                if (!up)
                    QThread::msleep(20);
            }
            if (!up)
                return false;
        }
        return true;
    }

    ~Sims() {
        for (auto& p : processes) {
            // Asks for a normal exit first and kills a process that is still running after 2 s.
            p->terminate();
            if (!p->waitForFinished(2000))
                p->kill();
        }
    }
};

// Two separate verdicts: succeeded counts what the fleet runner reports, identical counts output
// files that match the image byte for byte. The zeros of a run that could not start therefore
// count as a failure.
struct Figures {
    double seconds = 0;
    int succeeded = 0;
    int identical = 0;
};

Figures runOnce(int count, int jobs, int delayMs, const QByteArray& image) {
    // Declared before the simulators so that it is destroyed after them: the processes are stopped
    // before their output folder is removed.
    QTemporaryDir dir;
    Sims sims;
    if (!sims.start(count, delayMs, dir.path())) {
        std::fprintf(stderr, "cannot start %d simulators\n", count);
        return {};
    }
    fleet::DeviceLimits limits;
    limits.firmwareStartDelayMs = 0;
    limits.firmwareRebootWaitMs = 0;
    Figures f;
    bool done = false;
    std::vector<fleet::DeviceResult> results;
    QElapsedTimer clock;
    clock.start();
    // The coroutine reaches its captures through this closure object, so the closure has to live
    // until the coroutine ends. Both stay in this function, which waits for completion below.
    auto run = [&]() -> QCoro::Task<void> {
        auto running = fleet::runFleet(sims.targets, fleet::firmwareProcedure(image, limits), {jobs, false});
        results = co_await running;
        done = true;
        QCoreApplication::quit();
    };
    auto task = run();
    // A QCoro task starts running at the call and may already be finished here. Its quit() would
    // then have come before the event loop started and had no effect, and exec() would wait
    // forever.
    if (!done)
        QCoreApplication::exec();
    // Read before the pause and the file comparison below, so neither adds to the transfer time.
    f.seconds = double(clock.nsecsElapsed()) / 1e9;
    for (const auto& r : results)
        f.succeeded += r.ok() ? 1 : 0;
    // The simulators write the image when the last page arrives; give them a moment.
    QThread::msleep(200);
    for (const QString& out : sims.outputs) {
        QFile file(out);
        if (file.open(QIODevice::ReadOnly) && file.readAll() == image)
            ++f.identical;
    }
    return f;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QLoggingCategory::setFilterRules(QStringLiteral("tarvek.info=false"));
    setConsoleSink([](const QString&) {});
    const QStringList args = app.arguments();
    qsizetype size = 64 * 1024;
    int delayMs = 2;
    // Zero means that each run gets as many jobs as it has couplers; with --jobs 8, a run of 30
    // hands the runner 8.
    int jobsOption = 0;
    QList<int> counts{1, 10, 30};
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--size") && i + 1 < args.size())
            size = args[++i].toLongLong();
        else if (args[i] == QLatin1String("--delay-ms") && i + 1 < args.size())
            delayMs = args[++i].toInt();
        else if (args[i] == QLatin1String("--jobs") && i + 1 < args.size())
            jobsOption = args[++i].toInt();
        else if (args[i] == QLatin1String("--counts") && i + 1 < args.size()) {
            counts.clear();
            for (const QString& c : args[++i].split(','))
                counts << c.toInt();
        }
    }
    const QByteArray image = firmwareImage(size);
    // Adding 239 rounds the page count up: 65536 bytes make 274 pages, 273 full ones and a last
    // one of 16 bytes.
    std::printf("firmware update of %lld bytes (%lld pages), simulators answering after %d ms, %d cores\n",
                static_cast<long long>(size), static_cast<long long>((size + 239) / 240), delayMs,
                QThread::idealThreadCount());
    double one = 0;
    int failures = 0;
    for (int count : counts) {
        const int jobs = jobsOption > 0 ? jobsOption : count;
        const Figures f = runOnce(count, jobs, delayMs, image);
        // The first count is the baseline of the ratio column: if it takes 1.0 s and a later run
        // 1.5 s, that run prints 1.50.
        if (count == counts.first())
            one = f.seconds;
        // Both verdicts must hold for every coupler; a reported success without a matching file
        // fails the run and the exit status.
        const bool ok = f.succeeded == count && f.identical == count;
        failures += ok ? 0 : 1;
        std::printf("%3d coupler(s), %2d jobs: %7.3f s  (%.2f x the first run)  %d succeeded, %d images "
                    "identical%s\n",
                    count, jobs, f.seconds, one > 0 ? f.seconds / one : 0.0, f.succeeded, f.identical,
                    ok ? "" : "  FAILED");
        // Shows each row as soon as its run ends, also when the output goes to a pipe or a file.
        std::fflush(stdout);
    }
    return failures == 0 ? 0 : 1;
}
