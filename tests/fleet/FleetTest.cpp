// Fleet operations: targets, the parallel runner, and the per-device procedures against simulated
// couplers on 127.0.0.1.

#include "fleet/FleetProcedures.h"
#include "fleet/FleetRunner.h"
#include "fleet/FleetTargets.h"

#include "common/OneShot.h"
#include "coupler/Tarvek.h"
#include "sim/SimCoupler.h"
#include "sim/SimServer.h"

#include "RunTask.h"

#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

using namespace tarvek;
using namespace tarvek::fleet;

namespace {

// Turns targets into host:port texts, so that whole lists can be compared at once and a failure
// prints readably.
QStringList labels(const std::vector<Target>& targets) {
    QStringList out;
    for (const auto& t : targets)
        out << t.label();
    return out;
}

DeviceInfo discovered(const QString& ip, int port, const QByteArray& alias, int major, int minor, int patch) {
    DeviceInfo d;
    d.ip = ip;
    // The port is stored as two bytes, low byte first: 502 is 0x01F6 and becomes F6 01.
    d.port = QByteArray(1, char(port & 0xFF)) + QByteArray(1, char((port >> 8) & 0xFF));
    d.alias = alias;
    d.verMajor = major;
    d.verMinor = minor;
    d.verPatch = patch;
    return d;
}

// Pauses a coroutine without blocking the event loop, so other devices go on meanwhile; a blocking
// sleep would hide whether the runner works in parallel. The timer completes its own copy of done,
// which resumes the coroutine waiting here.
QCoro::Task<void> sleepMs(int ms) {
    OneShot<bool> done;
    QTimer::singleShot(ms, [done]() mutable { done.complete(true); });
    co_await done;
}

// Borrows a free port from the system and gives it up when probe is destroyed on return, so a
// later connection to that number finds nobody listening.
quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// The size must be at least 1010, the end of the signature. The suffix field from byte 518 keeps
// the fill pattern, which starts there with 518 * 7 & 0xFF = 42, an asterisk. The version text may
// therefore go on after v1.2.0, and the test compares only its beginning.
QByteArray firmwareImage(int size) {
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 7) & 0xFF);
    image.replace(512, 3, "TAR");
    image[515] = 1;
    image[516] = 2;
    image[517] = 0;
    image.replace(1000, 10, "TARVEK_SIG");
    return image;
}

struct SimStation {
    sim::SimCoupler device;
    sim::SimServer server{device};
    SimStation() {
        device.logToStderr = false;
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    }
    Target target() const { return parseTarget(QStringLiteral("127.0.0.1:%1").arg(server.port())); }
};

// Drops the waits around the transfer and limits connecting and each request to one second, so a
// device that does not answer fails quickly.
DeviceLimits quick() {
    DeviceLimits l;
    l.connectLimitMs = 1000;
    l.requestTimeoutMs = 1000;
    l.firmwareStartDelayMs = 0;
    l.firmwareRebootWaitMs = 0;
    return l;
}

} // namespace

TEST(FleetTargets, ParsingFilesAndDuplicates) {
    // Blanks around the address are ignored, and a missing port becomes 502.
    EXPECT_EQ(parseTarget(" 198.18.0.10 ").label(), "198.18.0.10:502");
    // The leading zero is dropped and 010 is read as decimal 10, so one device has one label
    // however it was typed. The search for duplicates depends on that.
    EXPECT_EQ(parseTarget("198.18.0.010:1502").label(), "198.18.0.10:1502");
    // Refused are an empty text, a host name, port 0, a port that is not a number and an octet
    // above 255.
    for (const char* bad : {"", "host.example", "198.18.0.10:0", "198.18.0.10:x", "198.18.0.300"})
        EXPECT_THROW(parseTarget(bad), TargetError) << bad;

    QTemporaryDir dir;
    const QString path = dir.filePath("hosts.txt");
    {
        // The inner block closes the file, so its content is written out before readHostsFile
        // opens the path.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Covers a comment line, an empty line, a comment after an address and leading blanks. The
        // third address names port 502 outright and so equals the first, which gets it by default.
        f.write("# line 2\n198.18.0.10\n\n198.18.0.11:1502  # press\n   198.18.0.10:502\n198.18.0.12\n");
    }
    const auto fromFile = readHostsFile(path);
    EXPECT_EQ(labels(fromFile),
              QStringList({"198.18.0.10:502", "198.18.0.11:1502", "198.18.0.10:502", "198.18.0.12:502"}));
    // Reading keeps repeated addresses; withoutDuplicates keeps the first of them and leaves the
    // order as it was.
    EXPECT_EQ(labels(withoutDuplicates(fromFile)),
              QStringList({"198.18.0.10:502", "198.18.0.11:1502", "198.18.0.12:502"}));

    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write("198.18.0.10\nnot-an-address\n");
    }
    try {
        readHostsFile(path);
        ADD_FAILURE() << "a bad line was accepted";
    } catch (const TargetError& e) {
        // Lines are counted from 1, and the message leads with path and line number so that the
        // user can find the bad entry.
        EXPECT_TRUE(e.message().startsWith(path + ":2: ")) << e.message().toStdString();
    }
    EXPECT_THROW(readHostsFile(dir.filePath("absent.txt")), TargetError);
}

TEST(FleetTargets, DiscoveryFilters) {
    DiscoveryResult found;
    found[0] = discovered("198.18.0.10", 502, "Line2-Press", 1, 0, 0);
    // The length 12 is given because the two zero bytes at the end would otherwise be cut off at
    // the first one: 10 letters + 2.
    found[1] = discovered("198.18.0.11", 502, QByteArray("Line2-Oven\0\0", 12), 1, 2, 0);
    found[2] = discovered("198.18.0.12", 1502, "Line3-Press", 0, 9, 9);
    found[3] = discovered("198.18.0.10", 502, "Line2-Press", 1, 0, 0); // answered twice
    struct Case {
        QString glob;
        std::optional<QString> olderThan;
        QStringList expected;
    };
    // "Older than" is strict: 1.0.0 is not older than v1.0.0, which leaves that list empty. A
    // missing third part counts as 0, so 1.2 leaves out the device at 1.2.0 but takes the one at
    // 0.9.9. An empty pattern matches every alias, and the device that answered twice is listed
    // once.
    const Case cases[] = {
        {"", std::nullopt, {"198.18.0.10:502", "198.18.0.11:502", "198.18.0.12:1502"}},
        {"Line2-*", std::nullopt, {"198.18.0.10:502", "198.18.0.11:502"}},
        {"*Press", std::nullopt, {"198.18.0.10:502", "198.18.0.12:1502"}},
        {"", QString("1.2"), {"198.18.0.10:502", "198.18.0.12:1502"}},
        {"Line2-*", QString("v1.0.0"), {}},
        {"Line?-Press", QString("1.0.1"), {"198.18.0.10:502", "198.18.0.12:1502"}},
    };
    for (const Case& c : cases) {
        DiscoveryFilter f{c.glob,
                          c.olderThan ? std::optional<Version>(Version::parse(*c.olderThan)) : std::nullopt};
        EXPECT_EQ(labels(targetsFromDiscovery(found, f)), c.expected) << c.glob.toStdString();
    }
    // The zero bytes padding the alias are gone, so they neither show up nor disturb a pattern.
    EXPECT_EQ(targetsFromDiscovery(found, {})[1].alias, "Line2-Oven");
    // A version needs numeric parts and no more than three of them; a fourth part, a letter or a
    // negative number is refused.
    for (const char* bad : {"", "1.2.3.4", "a.b", "1.-2"})
        EXPECT_THROW(Version::parse(bad), TargetError) << bad;
}

TEST(FleetRunner, ParallelUpToJobsEveryResultKept) {
    std::vector<Target> targets;
    for (int i = 0; i < 7; ++i)
        targets.push_back(parseTarget(QStringLiteral("198.18.0.%1").arg(10 + i)));
    // The counters are shared pointers, so copies of the procedure still count in the same place.
    auto running = std::make_shared<int>(0);
    auto most = std::make_shared<int>(0);
    auto inUse = std::make_shared<std::set<Tarvek*>>(); // coupler objects of the devices under way
    auto shared = std::make_shared<bool>(false);
    // insert() reports false when the address is already in the set, which means two running
    // devices got the same coupler object. The captures live in the lambda object and not in the
    // coroutine, so that object must outlive the calls it started.
    const DeviceProcedure procedure =
        [running, most, inUse, shared](Tarvek& c, Target t, ProgressFn) -> QCoro::Task<DeviceOutcome> {
        *shared = *shared || !inUse->insert(&c).second;
        *most = std::max(*most, ++*running);
        // The pause keeps devices under way long enough to overlap; without it the count could
        // never get above one.
        auto pause = sleepMs(30);
        co_await pause;
        // Done before the outcome is decided, so the throwing path below leaves nothing behind. A
        // finished coupler's address may be reused by a later one, which would otherwise look like
        // sharing.
        inUse->erase(&c);
        --*running;
        // Hosts start at .10, so .12 is index 2 and .14 is index 4: one fails by exception, the
        // other by a returned outcome.
        if (t.host.endsWith(".12"))
            throw std::runtime_error("boom");
        if (t.host.endsWith(".14"))
            co_return DeviceOutcome{false, "refused"};
        co_return DeviceOutcome{true, "done " + t.host};
    };
    std::vector<int> finishedOrder;
    RunObserver observer;
    // The observer also hears of states in between; only the final ones are recorded, so seven
    // entries mean one ending per device.
    observer.changed = [&finishedOrder](int index, const DeviceResult& r) {
        if (r.state == DeviceState::succeeded || r.state == DeviceState::failed)
            finishedOrder.push_back(index);
    };
    // Three at a time and no canary.
    const auto results = testsupport::runTask(runFleet(targets, procedure, {3, false}, observer));
    EXPECT_EQ(*most, 3);
    EXPECT_FALSE(*shared) << "one coupler object per device";
    ASSERT_EQ(results.size(), 7u);
    EXPECT_EQ(finishedOrder.size(), 7u);
    // Results keep the order of the targets, whatever order the devices finished in.
    for (size_t i = 0; i < results.size(); ++i) {
        EXPECT_EQ(results[i].target.label(), targets[i].label());
        // Set below the 30 ms pause to leave room for timer inaccuracy.
        EXPECT_GE(results[i].seconds, 0.02);
    }
    EXPECT_EQ(results[2].state, DeviceState::failed);
    EXPECT_TRUE(results[2].message.contains("boom"));
    EXPECT_EQ(results[4].state, DeviceState::failed);
    EXPECT_EQ(results[4].message, "refused");
    EXPECT_EQ(results[6].message, "done 198.18.0.16");
    EXPECT_FALSE(allSucceeded(results));
    // A run without devices does not count as a success.
    EXPECT_FALSE(allSucceeded({}));
}

TEST(FleetRunner, CanaryGoesFirstAndAloneAndStopsOnFailure) {
    const std::vector<Target> targets{parseTarget("198.18.0.10"), parseTarget("198.18.0.11"),
                                      parseTarget("198.18.0.12")};
    for (const bool canaryFails : {false, true}) {
        SCOPED_TRACE(canaryFails);
        auto calls = std::make_shared<QStringList>();
        auto running = std::make_shared<int>(0);
        auto canaryAlone = std::make_shared<bool>(true);
        const DeviceProcedure procedure = [=](Tarvek&, Target t, ProgressFn) -> QCoro::Task<DeviceOutcome> {
            calls->append(t.host);
            ++*running;
            // Looked at before and after the pause, so a device that starts while the canary is
            // waiting is noticed too.
            if (t.host.endsWith(".10") && *running > 1)
                *canaryAlone = false;
            auto pause = sleepMs(20);
            co_await pause;
            if (t.host.endsWith(".10") && *running > 1)
                *canaryAlone = false;
            --*running;
            co_return DeviceOutcome{!(canaryFails && t.host.endsWith(".10")), "x"};
        };
        // Eight jobs would allow all three targets at once, so only the canary rule can hold the
        // other two back.
        const auto results = testsupport::runTask(runFleet(targets, procedure, {8, true}));
        EXPECT_TRUE(*canaryAlone);
        ASSERT_FALSE(calls->isEmpty());
        EXPECT_EQ(calls->first(), "198.18.0.10");
        if (canaryFails) {
            // The procedure ran for the canary alone; the others are marked skipped, with a
            // message naming the canary that failed.
            EXPECT_EQ(calls->size(), 1);
            EXPECT_EQ(results[1].state, DeviceState::skipped);
            EXPECT_TRUE(results[2].message.contains("canary 198.18.0.10:502 failed"));
        } else {
            EXPECT_EQ(calls->size(), 3);
            EXPECT_TRUE(allSucceeded(results));
        }
    }
}

TEST(FleetProcedures, FirmwareToSeveralCouplersOneFailsAlone) {
    SimStation a, b, faulty;
    faulty.device.faults.nacks[3] = 99; // page 3 is refused every time
    const quint16 closed = closedPort();
    // 8192 bytes make 35 pages, so the faulty page 3 comes after three good ones and the transfer
    // breaks off midway.
    const QByteArray image = firmwareImage(8 * 1024);
    // The two bad devices stand at indexes 1 and 3, between and after the good ones, so a failure
    // that stopped the run or shifted the results would show.
    const std::vector<Target> targets{a.target(), faulty.target(), b.target(),
                                      parseTarget(QStringLiteral("127.0.0.1:%1").arg(closed))};
    QStringList progress;
    RunObserver observer;
    // The index in front tells the devices apart, as their progress arrives mixed: "0 100%" is the
    // first target at its end.
    observer.progress = [&progress](int index, const QString& s) {
        progress << QStringLiteral("%1 %2").arg(index).arg(s);
    };
    const auto results = testsupport::runTask(
        runFleet(targets, firmwareProcedure(image, quick()), {8, false}, observer), 60000);
    ASSERT_EQ(results.size(), 4u);
    EXPECT_TRUE(results[0].ok()) << results[0].message.toStdString();
    EXPECT_TRUE(results[2].ok()) << results[2].message.toStdString();
    EXPECT_TRUE(results[0].message.startsWith("v1.0.0 -> v1.2.0")) << results[0].message.toStdString();
    EXPECT_EQ(a.device.firmwareImage(), image);
    EXPECT_EQ(b.device.firmwareImage(), image);
    EXPECT_EQ(results[1].state, DeviceState::failed);
    EXPECT_NE(faulty.device.firmwareImage(), image);
    EXPECT_EQ(results[3].state, DeviceState::failed);
    EXPECT_EQ(results[3].message, "Failed to connect to device at 127.0.0.1");
    EXPECT_TRUE(progress.contains("0 100% Firmware updated successfully! Reconnecting...") ||
                std::any_of(progress.begin(), progress.end(),
                            [](const QString& p) { return p.startsWith("0 100%"); }))
        << progress.join('\n').toStdString();
}

TEST(FleetProcedures, SystemSettingsCommonToEveryDevice) {
    SimStation a, b;
    CommonSystemSettings s;
    // The setting is text in seconds; the coupler read back below holds it in milliseconds, so 60
    // becomes 60000.
    s.keepalive = "60";
    s.linkDown = LinkDownBehavior::holdLastState;
    // An empty text means the settings are acceptable; otherwise it names the field and the
    // reason, as the last check shows.
    EXPECT_TRUE(checkCommonSettings(s).isEmpty());
    const auto results =
        testsupport::runTask(runFleet({a.target(), b.target()}, systemProcedure(s, quick())));
    ASSERT_TRUE(allSucceeded(results)) << results[0].message.toStdString();
    // Reads the settings back through a new coupler object, so the values come from the device and
    // not from the object that wrote them.
    for (const SimStation* st : {&a, &b}) {
        Tarvek check;
        check.ip = "127.0.0.1";
        check.port = st->server.port();
        testsupport::runTask(check.getSystemConfig());
        EXPECT_EQ(check.connectionTimeoutMs, 60000);
        EXPECT_EQ(check.linkDownBehavior, LinkDownBehavior::holdLastState);
        check.disconnect();
    }
    CommonSystemSettings bad;
    bad.keepalive = "99999";
    EXPECT_TRUE(checkCommonSettings(bad).startsWith("TCP Keepalive Interval: "));
}

TEST(FleetProcedures, StationFileCheckedBeforeAnyDevice) {
    QTemporaryDir dir;
    const QString bad = dir.filePath("bad.tarvek");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // An array that is never closed, so it cannot be parsed as JSON.
        f.write("[1, 2");
    }
    // The check takes only the path and needs no coupler, so a bad file can be reported before a
    // device is touched. The message starts with the path.
    EXPECT_TRUE(checkStationFile(bad).startsWith(bad + ": "));
    // A missing file is reported the same way, by a text and not by an exception.
    EXPECT_FALSE(checkStationFile(dir.filePath("absent.tarvek")).isEmpty());
}
