// Fleet mode of tarvek configure, firmware and system: the real executable against several simulated
// couplers served in-process on 127.0.0.1.

#include "TestPaths.h"
#include "ToolRunner.h"

#include "coupler/Tarvek.h"
#include "files/StationFiles.h"
#include "modules/CreateSlot.h"
#include "modules/analog_outputs/AnalogOutputSlot.h"
#include "sim/SimCoupler.h"
#include "sim/SimServer.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tarvek;

namespace {

// Index 2, reported as slot 3, is the analog output module whose stop values the tests below
// change.
const QStringList line{"TK-101", "TK-201", "TK-503"};

struct SimStation {
    sim::SimCoupler device;
    sim::SimServer server{device};
    SimStation() : device(line) {
        device.logToStderr = false;
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    }
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(server.port()); }
};

// Output that does not parse is recorded as a failure together with the text itself, and the
// caller goes on with a null document instead of an exception from the parser.
nlohmann::json document(const ToolResult& r) {
    try {
        return nlohmann::json::parse(r.out.toStdString());
    } catch (const std::exception& e) {
        ADD_FAILURE() << "stdout is not one JSON document: " << e.what() << "\n" << r.out.toStdString();
        return {};
    }
}

// The address of a port that was free a moment ago and that the probe has released, so that a
// connection attempt fails.
QString unreachable() {
    return QStringLiteral("127.0.0.1:%1").arg(freeLocalPort());
}

} // namespace

TEST(CliFleet, ConfigureSeveralDevicesEachOnce) {
    QTemporaryDir dir;
    SimStation a, b;
    // A station file with a stop value the devices do not hold yet.
    Tarvek station;
    const QString file = dir.filePath("line.tarvek");
    ASSERT_EQ(runTool({"export", a.address(), file}).exitCode, 0);
    {
        // The inner block closes the file before saveFile writes to the same path.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        station.setSlotsConfigFile(QString::fromUtf8(f.readAll()));
    }
    // The cast to a reference throws std::bad_cast if slot 3 is not an analog output, so the test
    // cannot go on with the wrong module. Channel 0 is the first channel.
    dynamic_cast<AnalogOutputSlot&>(*station.slots.at(2)).setStopValue(0, 1234);
    ASSERT_TRUE(saveFile(file, station.getSlotsConfigFile()).ok);

    const QString hosts = dir.filePath("hosts.txt");
    // With the address on the command line the targets are a, b and a again. The repeated one must
    // be dropped and the "#" line passed over, which leaves two devices.
    ASSERT_TRUE(saveFile(hosts, b.address() + "\n# the same again\n" + a.address() + "\n").ok);
    const ToolResult r = runTool({"configure", a.address(), "--hosts", hosts, file, "--json"});
    EXPECT_EQ(r.exitCode, 0) << r.errors().toStdString() << r.text().toStdString();
    const auto doc = document(r);
    EXPECT_EQ(doc["ok"], true);
    EXPECT_EQ(doc["operation"], "configure");
    ASSERT_EQ(doc["devices"].size(), 2u) << "a duplicate target is sent to once";
    // Results come in the order in which the targets were first named: the command line, then the
    // hosts file.
    EXPECT_EQ(doc["devices"][0]["device"], a.address().toStdString());
    EXPECT_EQ(doc["devices"][1]["device"], b.address().toStdString());
    for (const auto* s : {&a, &b}) {
        // The test reads the block as 90 bytes per slot, so the record of slot 3 starts at byte
        // 180. The first channel's stop value is at bytes 74 and 75 of it, high byte first: 1234
        // is 0x04d2.
        const QByteArray record = s->device.ioBlock().mid(2 * 90, 90);
        EXPECT_EQ(record.mid(74, 2), QByteArray::fromHex("04d2")) << "stop value 1234 reached the device";
    }
    // The file and both devices now agree.
    EXPECT_EQ(runTool({"diff", a.address(), file}).exitCode, 0);
    EXPECT_EQ(runTool({"diff", b.address(), file}).exitCode, 0);
}

TEST(CliFleet, BadStationFileStopsBeforeAnythingIsSent) {
    QTemporaryDir dir;
    SimStation a, b;
    // One copy serves for both couplers, since a and b are built from the same modules and must
    // hold the same block.
    const QByteArray before = a.device.ioBlock();
    const QString broken = dir.filePath("bad.tarvek");
    ASSERT_TRUE(saveFile(broken, "{ \"slots\": ").ok);
    // The line's modules, with an output's value in stop mode the coupler cannot take.
    Tarvek station;
    for (const QString& code : line)
        station.addSlot(CreateSlot::createSlotByCode(code));
    // The setter is given 5000 and the file is saved with it, so it is the tool that has to refuse
    // the value. Index 3 is channel 4 in the message, just as index 2 is slot 3.
    dynamic_cast<AnalogOutputSlot&>(*station.slots.at(2)).setStopValue(3, 5000);
    const QString tooHigh = dir.filePath("high.tarvek");
    ASSERT_TRUE(saveFile(tooHigh, station.getSlotsConfigFile()).ok);

    struct Case {
        QString file, stderrStart;
    };
    const Case cases[] = {
        {broken, broken + ": "},
        {tooHigh, tooHigh + ": Exception: Slot 3, channel 4: stop value 5000 is above 4095\n"},
    };
    for (const Case& c : cases) {
        const ToolResult r = runTool({"configure", a.address(), b.address(), c.file});
        EXPECT_EQ(r.exitCode, 1) << c.file.toStdString();
        EXPECT_TRUE(r.errors().startsWith(c.stderrStart)) << r.errors().toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        // An unchanged block on both couplers shows that the file was refused before either was
        // written to, not after the first.
        EXPECT_EQ(a.device.ioBlock(), before);
        EXPECT_EQ(b.device.ioBlock(), before);
    }
}

TEST(CliFleet, FailuresArePerDeviceAndTheExitStatusSaysSo) {
    SimStation a, b;
    const QString dead = unreachable();
    // The dead address stands between the two live ones, so b succeeding shows that a failure does
    // not stop the targets after it.
    const ToolResult r =
        runTool({"system", a.address(), dead, b.address(), "--keepalive", "45", "--link-down", "stop"});
    EXPECT_EQ(r.exitCode, 1);
    const QString text = r.text();
    EXPECT_TRUE(text.contains(QRegularExpression("DEVICE +RESULT +SECONDS +MESSAGE"))) << text.toStdString();
    // The address is escaped because its dots would otherwise match any character.
    EXPECT_TRUE(text.contains(QRegularExpression(
        QRegularExpression::escape(dead) + " +failed +[0-9.]+ +Failed to connect to device at 127.0.0.1")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QRegularExpression(QRegularExpression::escape(a.address()) + " +succeeded")));
    // One failure is enough for exit status 1, even though the other two devices were changed.
    EXPECT_TRUE(r.errors().contains("2 of 3 devices succeeded")) << r.errors().toStdString();
    // The option is given in seconds and the device holds milliseconds: 45 becomes 45000.
    EXPECT_EQ(a.device.settings.connectionTimeoutMs, 45000u);
    EXPECT_EQ(b.device.settings.connectionTimeoutMs, 45000u);

    // The canary fails: nothing else is started.
    SimStation c;
    // The dead address comes first and so serves as the canary. Its failure must leave c "skipped"
    // rather than "failed", with its timeout untouched.
    const ToolResult canary =
        runTool({"system", dead, c.address(), "--keepalive", "90", "--canary", "--json"});
    EXPECT_EQ(canary.exitCode, 1);
    const auto doc = document(canary);
    EXPECT_EQ(doc["ok"], false);
    EXPECT_EQ(doc["devices"][0]["result"], "failed");
    EXPECT_EQ(doc["devices"][1]["result"], "skipped");
    EXPECT_NE(c.device.settings.connectionTimeoutMs, 90000u);
}

TEST(CliFleet, UsageOfTheFleetForms) {
    // Each row holds the arguments, the exit status and a text that stderr must contain. In these
    // rows 2 goes with a command line of the wrong form, such as a missing argument or --jobs 0,
    // and 1 with a file, target or keepalive value that is refused. No simulated coupler is
    // started here.
    expectRefused({
        {{"system", "127.0.0.1", "127.0.0.2", "--alias", "X"}, 2, "--alias is a setting of one device"},
        {{"system", "127.0.0.1", "127.0.0.2", "--dhcp", "off"}, 2, "--dhcp off needs an address per device"},
        {{"system", "127.0.0.1", "127.0.0.2"}, 2, "give --keepalive, --link-down or --dhcp on"},
        {{"system", "127.0.0.1", "127.0.0.2", "--keepalive", "99999"}, 1, "TCP Keepalive Interval: "},
        {{"system"}, 2, "Missing argument."},
        {{"firmware", "--jobs", "0", "127.0.0.1", "x.bin"}, 2, "Invalid --jobs value: 0"},
        {{"firmware", "--alias-glob", "L*", "127.0.0.1", "x.bin"}, 2, "give --discovered too"},
        {{"firmware", "x.bin"}, 2, "Missing argument."},
        {{"firmware", "127.0.0.1", "127.0.0.2", "/nonexistent/image.bin"},
         1,
         "Exception: Cannot read /nonexistent/image.bin: "},
        {{"configure", "--hosts", "/nonexistent/hosts.txt", "/nonexistent/line.tarvek"},
         1,
         "/nonexistent/line.tarvek"},
        // The station file is checked before the targets.
        {{"configure", "127.0.0.1", "nonsense", testpaths::sourceDir() + "/README.md"},
         1,
         "README.md: Exception: The file is not valid JSON (line 1, column 1)."},
        {{"system", "127.0.0.1", "nonsense", "--keepalive", "5"},
         1,
         "Invalid target: nonsense (HOST[:PORT] with an IPv4 address)"},
        {{"system", "127.0.0.1", "127.0.0.2:99999", "--keepalive", "5"},
         1,
         "Invalid port in target: 127.0.0.2:99999"},
    });
}
