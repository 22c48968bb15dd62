// The tarvek tool against a coupler that refuses, closes, stays silent or never completes the
// handshake: every command that talks Modbus TCP ends with exit status 1 within its deadline and a
// margin, says so on stderr (or in one "ok": false document), writes no file and sends nothing
// it should not. A healthy coupler still gives 0 with the same short deadline.

#include "ToolRunner.h"

#include "sim/SimCoupler.h"
#include "sim/SimServer.h"

#include "RunTask.h"
#include "StuckListener.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

using namespace tarvek;

namespace {

// The request deadline the runs use (--timeout), and what a failing run may take beyond the
// waits it is entitled to (process start, a reconnect, the firmware's pauses). A sanitizer-built
// tool on a busy machine took 4.1 s for a whole configure run whose connection closed at once, so
// the margin is generous; a run that waited on the device would still hit the 30 s cap of runTool.
const QString deadline = QStringLiteral("0.3");
constexpr int marginMs = 8000;

struct Station {
    sim::SimCoupler device;
    sim::SimServer server{device};
    QStringList requests;

    Station() {
        device.logToStderr = false;
        QObject::connect(&device, &sim::SimCoupler::lineLogged, [this](const QString& l) { requests << l; });
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(server.port()); }
    bool asked(int functionCode) const {
        return !requests.filter(QStringLiteral(" 0x%1 ").arg(functionCode, 2, 16, QLatin1Char('0')))
                    .isEmpty();
    }
};

QByteArray firmwareImage() {
    QByteArray image(2000, '\0');
    for (int i = 0; i < image.size(); ++i)
        image[i] = char((i * 7) & 0xFF);
    image.replace(512, 3, "TAR");
    image[515] = char(1);
    image[516] = char(2);
    image[517] = char(3);
    image.replace(1000, 10, "TARVEK_SIG");
    return image;
}

// One command of the tool: its arguments (ADDRESS stands for the coupler, OUT for a file it may
// write) and the function codes it needs, in the order it sends them.
struct Command {
    QString name;
    QStringList args;
    std::vector<int> codes;
    bool json = false;      // the arguments include --json
    bool writesOut = false; // OUT is a file the command writes only on success
    // How long the command may wait on a healthy path of its own (firmware: start delay, reboot wait).
    int ownWaitsMs = 0;
};

const std::vector<int> connectReads{0x57, 0x49, 0x55, 0x53, 0x51};

std::vector<Command> commands(const QString& stationFile, const QString& image) {
    return {
        {"status", {"status", "ADDRESS"}, {0x57}},
        {"show", {"show", "ADDRESS", "--json"}, connectReads, true},
        {"show text", {"show", "ADDRESS"}, connectReads},
        {"export", {"export", "ADDRESS", "OUT"}, connectReads, false, true},
        {"map", {"map", "ADDRESS", "--csv", "OUT"}, connectReads, false, true},
        {"system", {"system", "ADDRESS"}, {0x51}},
        {"system write", {"system", "ADDRESS", "--alias", "Changed"}, {0x51, 0x50}},
        {"configure", {"configure", "ADDRESS", stationFile}, {0x57, 0x49, 0x55, 0x53, 0x51, 0x52, 0x54}},
        {"firmware", {"firmware", "ADDRESS", image}, {0x51, 0x56}, false, false, 3000},
    };
}

struct Fault {
    QString name;
    std::function<void(sim::SimFaults&, int)> apply;
};

const std::vector<Fault> faults{
    {"silence", [](sim::SimFaults& f, int fc) { f.silent = {fc}; }},
    {"exception", [](sim::SimFaults& f, int fc) { f.exceptions[fc] = 4; }},
    {"closed connection", [](sim::SimFaults& f, int fc) { f.closeOn = {fc}; }},
};

QStringList withAddress(const QStringList& args, const QString& address, const QString& out) {
    QStringList result;
    for (const QString& a : args)
        result << (a == QLatin1String("ADDRESS") ? address : a == QLatin1String("OUT") ? out : a);
    return result << QStringLiteral("--timeout") << deadline;
}

struct TimedRun {
    ToolResult result;
    qint64 elapsedMs = 0;
};

TimedRun run(const QStringList& args) {
    QElapsedTimer clock;
    clock.start();
    TimedRun r{runTool(args, 30000), 0};
    r.elapsedMs = clock.elapsed();
    return r;
}

// What every refused run must show.
void expectRefused(const Command& c, const TimedRun& r, const QString& out, const QString& what,
                   int limitMs) {
    const std::string where = (c.name + ", " + what).toStdString();
    EXPECT_EQ(r.result.exitCode, 1) << where << "\n" << r.result.errors().toStdString();
    EXPECT_LT(r.elapsedMs, limitMs) << where;
    EXPECT_FALSE(r.result.err.isEmpty()) << where << ": nothing on stderr";
    if (c.json) {
        try {
            const auto doc = nlohmann::json::parse(r.result.out.toStdString());
            EXPECT_EQ(doc["ok"], false) << where;
            EXPECT_FALSE(doc.contains("coupler")) << where << ": defaults printed as device data";
        } catch (const std::exception& e) {
            ADD_FAILURE() << where << ": stdout is not one JSON document: " << r.result.out.toStdString();
        }
    } else {
        EXPECT_FALSE(r.result.text().contains("MAC")) << where << ": " << r.result.text().toStdString();
        EXPECT_FALSE(r.result.text().contains("Version")) << where;
    }
    if (c.writesOut) {
        EXPECT_FALSE(QFile::exists(out)) << where << ": a file was written";
        EXPECT_FALSE(QFile::exists(out + ".tarvek")) << where << ": a file was written";
    }
}

} // namespace

// A station file and a firmware image for the commands that need them.
struct CommandInputs {
    QTemporaryDir dir;
    QString stationFile = dir.filePath("station.tarvek");
    QString image = dir.filePath("fw.bin");

    CommandInputs() {
        {
            Station source;
            EXPECT_EQ(runTool({"export", source.address(), stationFile}).exitCode, 0);
        }
        QFile f(image);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(firmwareImage());
    }
};

QString commandName(const testing::TestParamInfo<int>& info) {
    QString name = commands({}, {}).at(std::size_t(info.param)).name;
    return name.replace(QLatin1Char(' '), QLatin1Char('_'));
}

// One test per command, so that ctest can run the commands' tables side by side.
class EveryCommandEndsWithExitOne : public testing::TestWithParam<int> {};

TEST_P(EveryCommandEndsWithExitOne, OnEveryFaultOfEveryCodeItUses) {
    CommandInputs inputs;
    QTemporaryDir& dir = inputs.dir;
    const Command c = commands(inputs.stationFile, inputs.image).at(std::size_t(GetParam()));

    // A healthy coupler with the same short deadline: exit 0.
    {
        Station healthy;
        const QString out = dir.filePath("healthy-out");
        const TimedRun r = run(withAddress(c.args, healthy.address(), out));
        EXPECT_EQ(r.result.exitCode, 0) << c.name.toStdString() << ": " << r.result.errors().toStdString();
        if (c.json) {
            EXPECT_EQ(nlohmann::json::parse(r.result.out.toStdString())["ok"], true);
        }
        QFile::remove(out);
        QFile::remove(out + ".tarvek");
    }
    for (const int fc : c.codes) {
        for (const Fault& fault : faults) {
            Station s;
            fault.apply(s.device.faults, fc);
            const QString out = dir.filePath("out");
            const TimedRun r = run(withAddress(c.args, s.address(), out));
            const QString what = QStringLiteral("%1 on 0x%2").arg(fault.name).arg(fc, 2, 16, QChar('0'));
            // Silence costs at most a deadline per attempt (firmware: two attempts and a reconnect).
            expectRefused(c, r, out, what, marginMs + c.ownWaitsMs + 3 * 300);
            EXPECT_TRUE(s.asked(fc)) << c.name.toStdString() << ": " << what.toStdString()
                                     << " never reached";
            if (c.name == QLatin1String("configure")) {
                // Nothing is written unless every read before it worked; the table only
                // after the I/O block.
                const bool writePhase = fc == 0x52 || fc == 0x54;
                EXPECT_EQ(s.asked(0x52), writePhase) << what.toStdString();
                EXPECT_EQ(s.asked(0x54), fc == 0x54) << what.toStdString();
            }
            QFile::remove(out);
            QFile::remove(out + ".tarvek");
        }
    }
}

INSTANTIATE_TEST_SUITE_P(CliFaults, EveryCommandEndsWithExitOne,
                         testing::Range(0, int(commands({}, {}).size())),
                         [](const testing::TestParamInfo<int>& info) {
                             return commandName(info).toStdString();
                         });

TEST(CliFaults, AListenerThatNeverCompletesTheHandshakeEndsEveryCommandAtTheConnectLimit) {
    testsupport::StuckListener stuck;
    ASSERT_NE(stuck.port(), 0);
    CommandInputs inputs;
    const QString address = QStringLiteral("127.0.0.1:%1").arg(stuck.port());
    // The connect limit is 3 seconds whichever command opens the connection. The commands run all
    // at once: each waits on its own connect.
    const std::vector<Command> all = commands(inputs.stationFile, inputs.image);
    std::vector<QStringList> runs;
    for (std::size_t i = 0; i < all.size(); ++i)
        runs.push_back(
            withAddress(all[i].args, address, inputs.dir.filePath(QStringLiteral("out%1").arg(i))));
    const std::vector<TimedToolResult> results = runToolsTogether(runs, 30000);
    for (std::size_t i = 0; i < all.size(); ++i) {
        const TimedRun r{results[i].result, results[i].elapsedMs};
        expectRefused(all[i], r, inputs.dir.filePath(QStringLiteral("out%1").arg(i)),
                      QStringLiteral("no handshake"), 3000 + marginMs);
        EXPECT_GE(r.elapsedMs, 2900) << all[i].name.toStdString();
    }
}

TEST(CliFaults, StatusWithoutAReplySaysSo) {
    Station s;
    s.device.faults.silent = {0x57};
    // The status query's own 1-second limit, with the default request deadline.
    QElapsedTimer clock;
    clock.start();
    const ToolResult r = runTool({"status", s.address()});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.isEmpty()) << r.text().toStdString();
    EXPECT_TRUE(
        r.errors().startsWith(QStringLiteral("No status from 127.0.0.1: System status request timed out")))
        << r.errors().toStdString();
    EXPECT_LT(clock.elapsed(), 1000 + marginMs);
}

TEST(CliFaults, TimeoutOptionIsChecked) {
    for (const char* bad : {"0", "-1", "ten", "3601"}) {
        const ToolResult r = runTool({"status", "127.0.0.1:1", "--timeout", bad});
        EXPECT_EQ(r.exitCode, 1) << bad;
        EXPECT_TRUE(r.errors().startsWith("Invalid --timeout value")) << r.errors().toStdString();
    }
    EXPECT_TRUE(runTool({"--help"}).text().contains("--timeout SECONDS"));
    EXPECT_TRUE(runTool({"show", "--help"}).text().contains("--timeout <SECONDS>"));
}
