// The tarvek tool end to end: the real executable against simulated couplers on 127.0.0.1.

#include "TestPaths.h"
#include "ToolRunner.h"

#include "cli/Arguments.h"
#include "common/Version.h"
#include "coupler/ConnectSequence.h"
#include "sim/SimCoupler.h"
#include "sim/SimServer.h"

#include "RunTask.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

using namespace tarvek;

namespace {

// One simulated coupler served in-process on a free port of 127.0.0.1.
struct SimStation {
    // The server is built from device, so device has to be declared first: members are constructed
    // in this order and destroyed in reverse, which takes the server down before the coupler it
    // serves.
    sim::SimCoupler device;
    sim::SimServer server{device};

    // Port 0 lets the system pick a free port, so several stations can run side by side in one
    // test. The check is an EXPECT because ASSERT macros return from the function and cannot be
    // used in a constructor.
    explicit SimStation(const QStringList& modules = sim::station::defaultModules()) : device(modules) {
        device.logToStderr = false;
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    }
    // Valid only once listen() has succeeded, because the port number comes from the system.
    QString address() const { return QStringLiteral("127.0.0.1:%1").arg(server.port()); }
};

// A file that cannot be opened reads as empty, the same as an empty file, so a caller comparing
// two results also has to check that there is content.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT here marks the test as failed but returns only from this helper; the calling
// test goes on.
void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// stdout parsed as exactly one JSON document (parse() refuses anything after it).
nlohmann::json onlyDocument(const ToolResult& r) {
    try {
        return nlohmann::json::parse(r.out.toStdString());
    } catch (const std::exception& e) {
        // The failure is recorded without ending the test, and the caller gets a null JSON value.
        ADD_FAILURE() << "stdout is not one JSON document: " << e.what() << "\n" << r.out.toStdString();
        return {};
    }
}

// A firmware image that passes the header and signature checks.
QByteArray firmwareImage(int size, int major, int minor, int patch) {
    // The size has to be at least 1010 bytes for the signature at offsets 1000 to 1009 to lie
    // inside the filled image.
    QByteArray image(size, '\0');
    // The filler runs through all 256 byte values before it repeats, because 7 is odd: i = 36
    // gives 252 and i = 37 gives 259 & 0xFF = 3. Bytes lost or swapped within a stretch therefore
    // show up when the received image is compared.
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 7) & 0xFF);
    // The marker takes bytes 512 to 514 and the three version bytes follow directly. These writes
    // must come after the filler loop, which would overwrite them.
    image.replace(512, 3, "TAR");
    image[515] = char(major);
    image[516] = char(minor);
    image[517] = char(patch);
    // Clears bytes 518 to 533, right behind the version, which would otherwise keep filler values
    // such as 518 * 7 & 0xFF = 42.
    image.replace(518, 16, QByteArray(16, '\0'));
    image.replace(1000, 10, "TARVEK_SIG");
    return image;
}

} // namespace

// ---- arguments and exit statuses

TEST(CliUsage, ExitStatusOfBadCommandLines) {
    // Each row holds the arguments, the exit status and a piece of the expected message. Status 2
    // stands for a command line that is incomplete or not understood, status 1 for a well-formed
    // one whose value is refused. No coupler is started here, so the value checks have to come
    // before any connection attempt for these messages to appear.
    expectRefused({
        {{}, 2, "Usage: tarvek COMMAND"},
        {{"bogus"}, 2, "Unknown command: bogus"},
        {{"status"}, 2, "Missing argument."},
        {{"export", "127.0.0.1"}, 2, "Missing argument."},
        {{"show", "127.0.0.1", "extra"}, 2, "Too many arguments."},
        {{"status", "--frob", "127.0.0.1"}, 2, "Unknown option 'frob'"},
        {{"status", "--json", "127.0.0.1"}, 2, "Unknown option 'json'"},
        {{"system", "127.0.0.1", "--alias"}, 2, "Missing value after '--alias'"},
        {{"status", "192.168.0.300"}, 1, "Invalid IP address format"},
        {{"status", "198.18.0"}, 1, "Invalid IP address format"},
        {{"status", "127.0.0.1:70000"}, 1, "Invalid port: 70000"},
        {{"identify", "02:00:00:00:01"}, 1, "Invalid MAC address: 02:00:00:00:01"},
        {{"factory-reset", "zz:00:00:00:00:01", "--yes"}, 1, "Invalid MAC address"},
        // Without a terminal to ask on, the reset needs --yes; nothing is sent.
        {{"factory-reset", "02:00:00:00:00:01"}, 2, "give --yes"},
        {{"system", "127.0.0.1", "--dhcp", "maybe"}, 1, "Invalid --dhcp value: maybe"},
        {{"system", "127.0.0.1", "--link-down", "off"}, 1, "Invalid --link-down value: off"},
        {{"firmware", "127.0.0.1", "/nonexistent/image.bin"},
         1,
         "Exception: Cannot read /nonexistent/image.bin: "},
    });
}

TEST(CliUsage, HelpForTheToolAndEveryCommand) {
    const ToolResult overview = runTool({"--help"});
    EXPECT_EQ(overview.exitCode, 0);
    // The list is written out by hand: a new command is covered by this test only once its name is
    // added here.
    const QStringList commands{"discover",  "status", "show",     "system",   "export",
                               "configure", "map",    "firmware", "identify", "factory-reset"};
    for (const QString& name : commands) {
        // The two blanks before the name and the one after it tie the match to an entry of the
        // command list, so a name that merely occurs inside a sentence or a longer word does not
        // count.
        EXPECT_TRUE(overview.text().contains("  " + name + " ")) << name.toStdString();
        const ToolResult r = runTool({name, "--help"});
        EXPECT_EQ(r.exitCode, 0) << name.toStdString();
        EXPECT_TRUE(r.text().startsWith("Usage: tarvek " + name + " ")) << r.text().toStdString();
        EXPECT_TRUE(r.text().contains("--verbose")) << name.toStdString();
    }
    EXPECT_TRUE(runTool({"system", "--help"}).text().contains("--link-down <disable|hold|stop>"));
}

TEST(CliUsage, VersionIsTheProgramsVersionText) {
    const ToolResult r = runTool({"--version"});
    EXPECT_EQ(r.exitCode, 0);
    // Both sides take their text from versionText(), so this shows that the tool prints it
    // unchanged; the pattern below checks its form, for example "tarvek 1.4.0+0a1b2c3".
    EXPECT_EQ(r.text(), "tarvek " + tarvek::versionText() + "\n");
    // The project version, and the short commit when built from a git checkout.
    EXPECT_TRUE(
        QRegularExpression("^tarvek \\d+\\.\\d+\\.\\d+(\\+[0-9a-f]{7,})?\n$").match(r.text()).hasMatch())
        << r.text().toStdString();
}

// Calls the parsers directly, without starting the tool, so the parsed values themselves can be
// compared.
TEST(CliArguments, DeviceAddressAndMac) {
    // Without a port the address gets 502, the standard Modbus TCP port.
    EXPECT_EQ(cli::parseDeviceAddress("198.18.0.10").port, 502);
    EXPECT_EQ(cli::parseDeviceAddress("198.18.0.10:1502").port, 1502);
    EXPECT_EQ(cli::parseDeviceAddress(" 198.18.0.10 ").host, "198.18.0.10");
    // A colon with nothing behind it is an error and does not fall back to 502.
    EXPECT_THROW(cli::parseDeviceAddress("198.18.0.10:"), cli::CliError);
    EXPECT_THROW(cli::parseDeviceAddress("a.b.c.d"), cli::CliError);
    // Dashes work as well as colons and the case of the digits does not matter; the result is six
    // raw bytes, not text. Seven groups are refused below, just as five are in the command line
    // table above.
    EXPECT_EQ(cli::parseMac("02-00-00-0A-0b-FF"), QByteArray::fromHex("0200000a0bff"));
    EXPECT_THROW(cli::parseMac("02:00:00:00:00:01:02"), cli::CliError);
}

// ---- status and show

TEST(CliStatus, PrintsTheStatusName) {
    SimStation configured;
    SimStation waiting;
    // The state is set before the tool runs, since status makes a single query and prints what the
    // coupler reports at that moment.
    waiting.device.makeUnconfigured();
    SimStation mismatched;
    mismatched.device.makeMismatched();
    EXPECT_EQ(runTool({"status", configured.address()}).text(), "operationOk\n");
    EXPECT_EQ(runTool({"status", waiting.address()}).text(), "waitingConfig\n");
    EXPECT_EQ(runTool({"status", mismatched.address()}).text(), "slotMismatch\n");
    // A status reply that never comes is no status: CliFaults.StatusWithoutAReplySaysSo.
}

TEST(CliStatus, UnreachableDeviceIsRefused) {
    // Nothing listens on this port, so the connection itself fails, unlike a coupler that accepts
    // it and stays silent. The message names the host without the port.
    const ToolResult r = runTool({"status", QStringLiteral("127.0.0.1:%1").arg(freeLocalPort())});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errors(), "Failed to connect to device at 127.0.0.1\n");
    EXPECT_TRUE(r.out.isEmpty());
}

TEST(CliShow, JsonIsOneDocumentWithSettingsSlotsAndNotices) {
    SimStation s({"TK-101", "TK-202", "TK-503"});
    s.device.settings.alias = QStringLiteral("Press3");
    const ToolResult r = runTool({"show", s.address(), "--json"});
    ASSERT_EQ(r.exitCode, 0) << r.errors().toStdString();
    const auto doc = onlyDocument(r);
    EXPECT_EQ(doc["coupler"]["alias"], "Press3");
    EXPECT_EQ(doc["coupler"]["status"], "operationOk");
    // The server's port was picked by the system, so this also proves that the port given in the
    // address is the one used and reported.
    EXPECT_EQ(doc["coupler"]["port"], s.server.port());
    ASSERT_EQ(doc["slots"].size(), 3u);
    EXPECT_EQ(doc["slots"][0]["model"], "TK-101");
    // Positions count from 1 while the array counts from 0, so the third slot has index 2 and
    // position 3.
    EXPECT_EQ(doc["slots"][2]["position"], 3);
    // Only a module with outputs to hold in stop mode carries stop values: TK-503 has them, TK-101
    // has an empty list.
    EXPECT_FALSE(doc["slots"][2]["stopValues"].empty());
    EXPECT_TRUE(doc["slots"][0]["stopValues"].empty());
    EXPECT_TRUE(doc["notices"].empty());
    // No log or console line ("Slot TK-101 created", "lock ...") leaks anywhere without --verbose.
    EXPECT_TRUE(r.err.isEmpty()) << r.errors().toStdString();
}

TEST(CliShow, NoticesOfTheConnectSequence) {
    SimStation s({"TK-101", "TK-202"});
    s.device.makeMismatched();
    const ToolResult json = runTool({"show", s.address(), "--json"});
    // A mismatch is reported but is no failure: the exit status stays 0 and the slots are still
    // shown. With --json the notice travels inside the document, because a separate line on stdout
    // would break it; in the text form it comes first.
    EXPECT_EQ(json.exitCode, 0);
    const auto doc = onlyDocument(json);
    ASSERT_EQ(doc["notices"].size(), 1u);
    EXPECT_EQ(doc["notices"][0]["text"], "Module configuration mismatch detected");
    EXPECT_EQ(doc["notices"][0]["color"], "orange");

    const ToolResult text = runTool({"show", s.address()});
    EXPECT_TRUE(text.text().startsWith("Module configuration mismatch detected\n"))
        << text.text().toStdString();
    EXPECT_TRUE(text.text().contains("Slot 2: TK-202")) << text.text().toStdString();
    EXPECT_TRUE(text.text().contains("Status:       slotMismatch"));
}

TEST(CliShow, UnreachableDeviceStillGivesOneDocument) {
    const ToolResult r = runTool({"show", QStringLiteral("127.0.0.1:%1").arg(freeLocalPort()), "--json"});
    EXPECT_EQ(r.exitCode, 1);
    // Even a failed connection has to leave a parseable document on stdout, so a script reads "ok"
    // and the notice there, while the same message also goes to stderr.
    const auto doc = onlyDocument(r);
    EXPECT_EQ(doc["ok"], false);
    EXPECT_EQ(doc["notices"][0]["text"], "Failed to connect to device at 127.0.0.1");
    EXPECT_TRUE(r.errors().contains("Failed to connect to device at 127.0.0.1"));
}

TEST(CliShow, VerboseSendsTheLogToStderrOnly) {
    SimStation s({"TK-101"});
    const ToolResult r = runTool({"show", s.address(), "--json", "--verbose"});
    EXPECT_EQ(r.exitCode, 0);
    // Called only for its check, the result is dropped: a log line that strayed to stdout would
    // make the parse fail.
    onlyDocument(r);
    EXPECT_TRUE(r.errors().contains(QStringLiteral("Connecting to 127.0.0.1:%1").arg(s.server.port())));
    EXPECT_TRUE(r.errors().contains("Slot TK-101 created"));
}

// ---- system

TEST(CliSystem, PrintsTheBlock) {
    SimStation s({"TK-101"});
    // The coupler keeps the interval in milliseconds and the tool shows seconds: 45000 becomes 45.
    // The pre-release text is joined to the version with an underscore.
    s.device.settings.connectionTimeoutMs = 45000;
    s.device.settings.preRelease = QStringLiteral("rc1");
    const ToolResult r = runTool({"system", s.address()});
    ASSERT_EQ(r.exitCode, 0) << r.errors().toStdString();
    EXPECT_TRUE(r.text().contains("Device Alias:           TARVEK"));
    EXPECT_TRUE(r.text().contains("TCP Keepalive Interval: 45 seconds"));
    EXPECT_TRUE(r.text().contains("Version: 1.0.0_rc1"));
}

TEST(CliSystem, ValuesAreCheckedWithTheScreensRules) {
    SimStation s({"TK-101"});
    struct Case {
        QStringList options;
        QString message;
    };
    // Several values lie just past a limit: the second alias has 22 characters where 21 are
    // allowed, and 36001 is one above the longest keepalive. Each message begins with the name of
    // the field it refuses.
    const Case cases[] = {
        {{"--alias", "Press line"}, "Device Alias: Device alias cannot contain spaces"},
        {{"--alias", "A123456789012345678901"},
         "Device Alias: Alias exceeds maximum length of 21 characters"},
        {{"--ip", "198.18.0.256"}, "IP Address: Invalid IP address format"},
        {{"--subnet", "255.255.0"}, "Subnet Mask: Invalid subnet mask format"},
        {{"--gateway", ""}, "Gateway: Gateway cannot be empty"},
        {{"--keepalive", "36001"},
         "TCP Keepalive Interval: Enter 0 to disable keepalive, or 1-36000 seconds"},
        {{"--keepalive", "-1"}, "TCP Keepalive Interval: Enter 0 to disable keepalive, or 1-36000 seconds"},
        {{"--keepalive", "ten"}, "TCP Keepalive Interval: Please enter a valid number"},
    };
    // All cases run against the same station, so a value written by any one of them would still be
    // visible in the checks after the loop.
    for (const Case& c : cases) {
        const ToolResult r = runTool(QStringList{"system", s.address()} + c.options);
        EXPECT_EQ(r.exitCode, 1) << c.options.join(' ').toStdString();
        EXPECT_TRUE(r.errors().contains(c.message)) << r.errors().toStdString();
    }
    // Nothing was written.
    EXPECT_EQ(s.device.settings.alias, "TARVEK");
    EXPECT_EQ(s.device.settings.connectionTimeoutMs, 30000u);
}

TEST(CliSystem, WritesTheBlockAndTellsWhetherTheNetworkRestarts) {
    SimStation s({"TK-101"});
    // These are the largest accepted values: an alias of exactly 21 characters and a keepalive of
    // 36000 seconds, stored as 36000 * 1000 = 36000000 ms. None of the three options touches the
    // network settings, hence the plain "saved" message.
    const ToolResult same = runTool({"system", s.address(), "--alias", "A12345678901234567890", "--keepalive",
                                     "36000", "--link-down", "stop"});
    ASSERT_EQ(same.exitCode, 0) << same.errors().toStdString();
    EXPECT_EQ(same.text(), "Configuration saved successfully\n");
    EXPECT_EQ(s.device.settings.alias, "A12345678901234567890");
    EXPECT_EQ(s.device.settings.connectionTimeoutMs, 36000000u);
    // "stop" is stored as 2, its place in the help text's disable, hold, stop when counting from
    // 0.
    EXPECT_EQ(s.device.settings.linkDownBehavior, 2);

    // With DHCP on the address checks are skipped; turning it on is a network change.
    const ToolResult dhcp = runTool({"system", s.address(), "--dhcp", "on", "--ip", ""});
    ASSERT_EQ(dhcp.exitCode, 0) << dhcp.errors().toStdString();
    EXPECT_EQ(dhcp.text(), "Network configuration changed. The device will restart its network subsystem.\n");
    // Polled instead of read once, as the tool may exit before the change shows in the simulator.
    // The check after it makes sure that the empty --ip did not replace the stored address.
    EXPECT_TRUE(testsupport::waitUntil([&] { return s.device.settings.dhcp; }));
    EXPECT_EQ(s.device.settings.ip, "127.0.0.1");
}

TEST(CliSystem, DhcpOffFromALinkLocalAddressFillsTheStaticDefaults) {
    SimStation s({"TK-101"});
    // 169.254.x.x is the link-local range, which a device gives itself when no DHCP server
    // answers, so it is no sensible static address to carry over.
    s.device.settings.dhcp = true;
    s.device.settings.ip = QStringLiteral("169.254.12.7");
    s.device.settings.subnet = QStringLiteral("255.255.0.0");
    // Address and gateway given (loopback); the subnet comes from the screen's defaults.
    const ToolResult r =
        runTool({"system", s.address(), "--dhcp", "off", "--ip", "127.0.0.2", "--gateway", "127.0.0.1"});
    ASSERT_EQ(r.exitCode, 0) << r.errors().toStdString();
    // The hint goes to stderr, which leaves stdout with the result line alone.
    EXPECT_TRUE(r.errors().startsWith("DHCP off with a link-local address")) << r.errors().toStdString();
    EXPECT_EQ(r.text(), "Network configuration changed. The device will restart its network subsystem.\n");
    EXPECT_TRUE(testsupport::waitUntil([&] { return !s.device.settings.dhcp; }));
    EXPECT_EQ(s.device.settings.ip, "127.0.0.2");
    EXPECT_EQ(s.device.settings.subnet, "255.255.255.0");
    EXPECT_EQ(s.device.settings.gateway, "127.0.0.1");
}

// ---- export, configure, map

TEST(CliStationFiles, ExportThenConfigureGivesIdenticalBlocks) {
    QTemporaryDir dir;
    SimStation a;
    SimStation b;
    // B has the same modules as A, so A's file fits it, but starts without a configuration.
    b.device.makeUnconfigured();

    const NoticeSink ignore = [](const Notice&) {};
    // Give A a configuration of its own (stop values of its analog output module), so the
    // round trip carries more than the defaults.
    {
        Tarvek coupler;
        coupler.statusLimitMs = 500;
        // The slots are filled by the connect sequence, so it has to finish with handedOver before
        // the loop below can change anything.
        ASSERT_EQ(testsupport::runTask(
                      runConnectSequence(coupler, "127.0.0.1", a.server.port(), std::nullopt, ignore)),
                  ConnectOutcome::handedOver);
        bool changed = false;
        for (auto& slot : coupler.slots) {
            if (slot->slotCfg.analogOutputsBytes > 0) {
                // A stop value takes two bytes, high byte first: 0x0A and 0xBC make 0x0ABC = 2748,
                // which is below the limit of 4095.
                slot->slotCfg.stopValues[0] = char(0x0A);
                slot->slotCfg.stopValues[1] = char(0xBC);
                changed = true;
            }
        }
        // If the default modules ever lost their analog output, the round trip would carry nothing
        // but defaults; this stops the test instead.
        ASSERT_TRUE(changed);
        ASSERT_EQ(testsupport::runTask(performConfiguration(coupler, ignore)), ConfigureOutcome::sent);
        coupler.disconnect();
    }
    // The blocks have to differ at this point, otherwise their equality at the end would prove
    // nothing about configure.
    ASSERT_NE(a.device.ioBlock(), b.device.ioBlock());

    const QString file = dir.filePath("station");
    const ToolResult exported = runTool({"export", a.address(), file});
    ASSERT_EQ(exported.exitCode, 0) << exported.errors().toStdString();
    // The name was given without an extension, and the tool adds .tarvek and prints the full path.
    EXPECT_EQ(exported.text(), "Saved configuration to file\n" + file + ".tarvek\n");

    // With --log-file the log goes to the file, one line for each write to the device, and
    // still nothing to stderr without --verbose.
    const QString log = dir.filePath("logs/tarvek.log");
    // The "logs" directory does not exist yet, so the tool has to create it for the log file.
    const ToolResult configured = runTool({"configure", b.address(), file + ".tarvek", "--log-file", log});
    ASSERT_EQ(configured.exitCode, 0) << configured.errors().toStdString();
    EXPECT_EQ(configured.text(), "Configuration imported from file\nConfiguration sent successfully\n");
    EXPECT_TRUE(configured.errors().isEmpty()) << configured.errors().toStdString();
    QStringList writes;
    // Keeps what follows the marker on each matching line, whatever the log puts before it; 14 is
    // the length of "Device write: ".
    for (const QString& line : QString::fromUtf8(readFile(log)).split('\n'))
        if (const qsizetype at = line.indexOf("Device write: "); at >= 0)
            writes << line.mid(at + 14);
    // Comparing the whole list fixes the order, I/O configuration before address table, and also
    // fails on any additional write.
    EXPECT_EQ(writes, (QStringList{"I/O module configuration to " + b.address() + ": ok",
                                   "Modbus address table to " + b.address() + ": ok"}))
        << readFile(log).toStdString();

    EXPECT_EQ(a.device.ioBlock(), b.device.ioBlock());
    EXPECT_EQ(a.device.addressTable(), b.device.addressTable());
    // The sizes rule out that the two comparisons above passed on empty or shortened blocks.
    EXPECT_EQ(a.device.ioBlock().size(), Tarvek::ioSlotsCfgLength);
    EXPECT_EQ(a.device.addressTable().size(), Tarvek::addrTableLength);
    EXPECT_EQ(runTool({"status", b.address()}).text(), "operationOk\n");
}

TEST(CliStationFiles, ConfigureRefusesFilesThatDoNotFit) {
    QTemporaryDir dir;
    SimStation source({"TK-101", "TK-202"});
    // The same two modules in reverse order: the number of slots matches, so the refusal has to
    // come from comparing the slots one by one. The shorter station fails on the count instead.
    SimStation other({"TK-202", "TK-101"});
    SimStation shorter({"TK-101"});
    const QString file = dir.filePath("two.tarvek");
    ASSERT_EQ(runTool({"export", source.address(), file}).exitCode, 0);
    // JSON cut off in the middle, so the parser refuses it before any slot is looked at.
    writeFile(dir.filePath("broken.tarvek"), "[{\"slotCfg\":");
    const QByteArray ioBefore = other.device.ioBlock();

    struct Case {
        QString address, file, message;
    };
    const Case cases[] = {
        {other.address(), file, "Exception: Slot 1 ID mismatch"},
        {shorter.address(), file, "Exception: Different number of Slots"},
        {other.address(), dir.filePath("broken.tarvek"), "Exception: The file is not valid JSON"},
        {other.address(), dir.filePath("missing.tarvek"), "Exception: Cannot read"},
    };
    for (const Case& c : cases) {
        const ToolResult r = runTool({"configure", c.address, c.file});
        EXPECT_EQ(r.exitCode, 1) << c.message.toStdString();
        EXPECT_TRUE(r.errors().startsWith(c.message)) << r.errors().toStdString();
    }
    EXPECT_EQ(other.device.ioBlock(), ioBefore);
}

// An output's value in stop mode the coupler cannot take is refused with its place named, and
// nothing is written to the coupler; the largest value it takes goes through.
TEST(CliStationFiles, ConfigureRefusesAStopValueAboveTheLimit) {
    QTemporaryDir dir;
    SimStation source({"TK-101", "TK-503"});
    const QString exported = dir.filePath("s.tarvek");
    ASSERT_EQ(runTool({"export", source.address(), exported}).exitCode, 0);
    // The ordered variant keeps the keys in the order of the exported file; plain json would sort
    // them when it is dumped again.
    nlohmann::ordered_json station = nlohmann::ordered_json::parse(readFile(exported).toStdString());

    struct Case {
        int value;
        int exitCode;
        QString stderrText;
        bool written;
    };
    const Case cases[] = {
        {5000, 1, "Exception: Slot 2, channel 4: stop value 5000 is above 4095\n", false},
        {4095, 0, "", true},
    };
    for (const Case& c : cases) {
        // A fresh station for each value, so the list of writes starts empty and nothing carries
        // over from the case before.
        SimStation target({"TK-101", "TK-503"});
        QStringList writes;
        QObject::connect(&target.device, &sim::SimCoupler::lineLogged, [&writes](const QString& line) {
            // These codes are the ones the tool writes with: 0x50 for the system block, 0x52 for
            // the I/O configuration and 0x54 for the address table. Reads are left out, since
            // configure has to read the coupler before it can refuse a file.
            for (const char* fc : {" 0x50 ", " 0x52 ", " 0x54 "})
                if (line.contains(QLatin1String(fc)))
                    writes << line;
        });
        // Two bytes per channel, high byte first, so indexes 6 and 7 belong to channel 4, and
        // station[1] is slot 2. 5000 = 0x1388 becomes 19 and 136; 4095 = 0x0FFF becomes 15 and
        // 255.
        station[1]["slotCfg"]["stopValues"][6] = c.value >> 8;
        station[1]["slotCfg"]["stopValues"][7] = c.value & 0xFF;
        const QString file = dir.filePath(QStringLiteral("stop%1.tarvek").arg(c.value));
        writeFile(file, QByteArray::fromStdString(station.dump()));

        const ToolResult r = runTool({"configure", target.address(), file});
        EXPECT_EQ(r.exitCode, c.exitCode) << c.value << ": " << r.errors().toStdString();
        // An exact comparison, so the accepted value must also leave stderr empty.
        EXPECT_EQ(r.errors(), c.stderrText) << c.value;
        EXPECT_EQ(!writes.isEmpty(), c.written) << c.value << ": " << writes.join('\n').toStdString();
    }
}

TEST(CliStationFiles, ExportWithoutSlotsIsRefused) {
    QTemporaryDir dir;
    // The empty list has to be passed explicitly, as leaving the argument out would give the
    // default modules.
    SimStation empty(QStringList{});
    const ToolResult r = runTool({"export", empty.address(), dir.filePath("none")});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.errors(), "No slots found\n");
    // Looks for the name with the extension, since that is the file a successful export would have
    // written.
    EXPECT_FALSE(QFile::exists(dir.filePath("none.tarvek")));
}

TEST(CliMap, DeviceAndStationFileGiveTheSameMap) {
    QTemporaryDir dir;
    SimStation s({"TK-101", "TK-202", "TK-410"});
    const QString file = dir.filePath("s.tarvek");
    ASSERT_EQ(runTool({"export", s.address(), file}).exitCode, 0);

    const ToolResult online = runTool({"map", s.address(), "--csv", dir.filePath("online.csv")});
    ASSERT_EQ(online.exitCode, 0) << online.errors().toStdString();
    EXPECT_EQ(online.text(), "CSV file exported successfully: " + dir.filePath("online.csv") + "\n");
    // The same command takes a station file in place of an address and then needs no coupler.
    ASSERT_EQ(runTool({"map", file, "--csv", dir.filePath("offline.csv")}).exitCode, 0);

    const QByteArray csv = readFile(dir.filePath("online.csv"));
    // The address offset 200 turns into 400001 + 200 = 400201. In the file it is wrapped as
    // ="400201", with the quotes doubled by the CSV rules, which makes a spreadsheet keep it as
    // text.
    EXPECT_TRUE(
        csv.startsWith("SLOT ORDER,MODULE NAME,CHANNEL,REGISTER,ADDRESS OFFSET,MODBUS ADDRESS,SIZE,FLOAT "
                       "BEHAVIOR,STATUS REGISTER\r\n0,TARVEK,1,holding,200,\"=\"\"400201\"\"\",16,N/A,"));
    // The check on the header above makes sure that this does not compare two unreadable files.
    EXPECT_EQ(csv, readFile(dir.filePath("offline.csv")));

    // The table: aligned columns, addresses without the spreadsheet's quoting.
    const ToolResult table = runTool({"map", file});
    ASSERT_EQ(table.exitCode, 0);
    const QStringList lines = table.text().split('\n');
    // Must be an ASSERT, because the lines up to index 4 are accessed next.
    ASSERT_GT(lines.size(), 5);
    EXPECT_TRUE(lines[1].startsWith("0           TARVEK       1        holding")) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(" 400201 "));
    // An empty line closes the coupler's own block, and the next block repeats the header line.
    EXPECT_EQ(lines[3], "");
    EXPECT_EQ(lines[4], lines[0]);
}

TEST(CliMap, RefusedSources) {
    QTemporaryDir dir;
    // Valid JSON, but an object where a list of slots is expected, so it passes the parser and is
    // refused for its shape.
    writeFile(dir.filePath("bad.tarvek"), "{}");
    const ToolResult bad = runTool({"map", dir.filePath("bad.tarvek")});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.errors(), "Exception: This is not a station file: expected a list of slots\n");
    SimStation s({"TK-101"});
    // Missing directories are not created for the CSV file, so the save fails after the coupler
    // has been read.
    const ToolResult unwritable = runTool({"map", s.address(), "--csv", dir.filePath("no/such/dir/map.csv")});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_TRUE(unwritable.errors().startsWith("Error to save: ")) << unwritable.errors().toStdString();
}

// ---- firmware

TEST(CliFirmware, SendsTheImageWithProgressLines) {
    QTemporaryDir dir;
    SimStation s({"TK-101"});
    const QByteArray image = firmwareImage(2000, 1, 2, 3);
    writeFile(dir.filePath("fw.bin"), image);
    const ToolResult r = runTool({"firmware", s.address(), dir.filePath("fw.bin")});
    ASSERT_EQ(r.exitCode, 0) << r.errors().toStdString();
    // Compares every byte, so a page that was lost, repeated or out of order would show.
    EXPECT_EQ(s.device.firmwareImage(), image);
    const QStringList lines = r.text().split('\n', Qt::SkipEmptyParts);
    // value() gives an empty string when a line is missing, so short output fails the comparison
    // instead of running past the end of the list.
    EXPECT_EQ(lines.value(0), "Bin file imported: v1.2.3");
    EXPECT_EQ(lines.value(1), "Updating firmware: v1.0.0 -> v1.2.3");
    // Not a terminal: plain lines, no carriage returns, ending at 100 %.
    EXPECT_FALSE(r.out.contains('\r'));
    EXPECT_TRUE(lines.filter(QRegularExpression("^\\d+% ")).size() >= 5) << r.text().toStdString();
    // The leading newline makes sure that the 100 % stands at the start of a line of its own.
    EXPECT_TRUE(r.text().contains("\n100% ")) << r.text().toStdString();
}

TEST(CliFirmware, RefusedImagesAndTransfers) {
    QTemporaryDir dir;
    SimStation s({"TK-101"});
    QByteArray noSignature = firmwareImage(2000, 1, 2, 3);
    // Only the signature is wiped and the header stays valid, so this image has to be caught by
    // the signature check. The other file, at 100 bytes, ends long before the header at offset
    // 512.
    noSignature.replace(1000, 10, QByteArray(10, '\0'));
    writeFile(dir.filePath("nosig.bin"), noSignature);
    writeFile(dir.filePath("short.bin"), QByteArray(100, 'x'));
    for (const char* name : {"nosig.bin", "short.bin"}) {
        const ToolResult r = runTool({"firmware", s.address(), dir.filePath(name)});
        EXPECT_EQ(r.exitCode, 1) << name;
        EXPECT_FALSE(r.errors().isEmpty()) << name;
        EXPECT_TRUE(r.out.isEmpty()) << r.text().toStdString();
    }
    // Both images were refused before any part of them reached the coupler.
    EXPECT_TRUE(s.device.firmwareImage().isEmpty());

    // A page the coupler keeps refusing ends the transfer with the dialog's failure text.
    writeFile(dir.filePath("fw.bin"), firmwareImage(2000, 1, 2, 3));
    // 100 refusals are more than the tool is willing to repeat the page for, so the transfer gives
    // up instead of getting through on a later attempt.
    s.device.faults.nacks[1] = 100;
    const ToolResult refused = runTool({"firmware", s.address(), dir.filePath("fw.bin")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_FALSE(refused.errors().isEmpty());
}

// ---- one run against the tarvek-sim executable

TEST(CliSimProcess, StatusAndShowAgainstTarvekSim) {
    const quint16 port = freeLocalPort();
    QProcess sim;
    sim.setProgram(testpaths::simPath());
    sim.setArguments({"--listen", QStringLiteral("127.0.0.1:%1").arg(port), "--modules", "TK-101,TK-410",
                      "--alias", "Simulated"});
    sim.start();
    ASSERT_TRUE(sim.waitForStarted(5000));
    const QString address = QStringLiteral("127.0.0.1:%1").arg(port);
    // waitForStarted() only tells that the process runs, not that it listens yet, so status is
    // repeated until it succeeds, for up to 10 seconds.
    ASSERT_TRUE(testsupport::waitUntil([&] { return runTool({"status", address}).exitCode == 0; }, 10000));

    const ToolResult show = runTool({"show", address, "--json"});
    EXPECT_EQ(show.exitCode, 0);
    const auto doc = onlyDocument(show);
    EXPECT_EQ(doc["coupler"]["alias"], "Simulated");
    ASSERT_EQ(doc["slots"].size(), 2u);
    EXPECT_EQ(doc["slots"][1]["model"], "TK-410");

    // Ends the simulator in the normal way. If an ASSERT above leaves the test early, the QProcess
    // destructor kills the process instead.
    sim.terminate();
    sim.waitForFinished(5000);
}
