// The tarvek-sim executable's UDP side in the lab: its command-line options, its discovery reply
// and the factory reset through to the simulator's own factory settings.

#include "LabNetwork.h"
#include "QtPrinters.h"
#include "TestPaths.h"

#include "discovery/Discovery.h"
#include "discovery/FactoryResetProcedure.h"

#include "RunTask.h"

#include <QProcess>

#include <gtest/gtest.h>

using namespace tarvek;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {
const DiscoveryTimings quick{300, 200, 50, 4};

// Runs tarvek-sim in the lab's device namespace for the lifetime of the object.
class SimProcess {
public:
    explicit SimProcess(const QStringList& arguments) {
        m_process.setProgram(QStringLiteral("nsenter"));
        m_process.setArguments(
            QStringList{QStringLiteral("--net=") + qEnvironmentVariable("TARVEK_LAB_DEVICE_NETNS"),
                        QStringLiteral("--"), testpaths::simPath()} +
            arguments);
        QObject::connect(&m_process, &QProcess::readyReadStandardError,
                         [this] { m_log += QString::fromLocal8Bit(m_process.readAllStandardError()); });
        m_process.start();
    }
    ~SimProcess() {
        m_process.terminate();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
        m_process.waitForFinished(1000);
    }
    bool logged(const QString& text) const { return m_log.contains(text); }
    QString log() const { return m_log; }

private:
    QProcess m_process;
    QString m_log;
};
// The procedure opens its listener for the restart notice once the initial command is
// acknowledged, as a real coupler takes seconds to restart. The simulator is another process here,
// so its power cycle must outlast that step on a loaded machine (under the sanitizer, beside other
// tests, 100 ms was once not enough and the notices were sent before anyone listened).
const QString simulatedPowerCycle = QStringLiteral("0.5"); // seconds
} // namespace

TEST(LabSimulatorExecutable, AnswersDiscoveryAndRestoresItsFactorySettings) {
    REQUIRE_LAB();
    SimProcess sim({QStringLiteral("--ip"), QStringLiteral("198.18.0.10"), QStringLiteral("--alias"),
                    QStringLiteral("PLANT-A"), QStringLiteral("--mac"), QStringLiteral("02:00:00:00:00:0a"),
                    QStringLiteral("--restart-after"), simulatedPowerCycle});
    ASSERT_TRUE(
        waitUntil([&] { return sim.logged(QStringLiteral("udp: listening on 198.18.0.10:49151")); }, 10000))
        << sim.log().toStdString();

    const DiscoveryResult before = runTask(sendAndListenMulticast(std::nullopt, quick));
    ASSERT_EQ(before.size(), 1u) << sim.log().toStdString();
    const DeviceInfo device = before.begin()->second;
    EXPECT_EQ(device.ip, QStringLiteral("198.18.0.10"));
    EXPECT_EQ(device.aliasText(), QStringLiteral("PLANT-A"));
    EXPECT_EQ(device.macText(), QStringLiteral("02:00:00:00:00:0a"));
    EXPECT_EQ(device.portNumber(), 5020); // the Modbus side listens on the --ip address too

    FactoryResetProcedure reset(0, device, {1000, 10000, 50, 50});
    reset.start();
    ASSERT_TRUE(waitUntil([&] { return reset.state() == FactoryResetState::completed; }, 10000))
        << reset.message().toStdString() << "\n"
        << sim.log().toStdString();
    EXPECT_TRUE(sim.logged(QStringLiteral("factory settings restored")));

    const std::optional<DeviceInfo> after = runTask(getDeviceInfoByIp(QStringLiteral("198.18.0.10"), quick));
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(after->aliasText(), QStringLiteral("TARVEK"));
}

// The executable's UDP fault switches drive the factory reset into each of its outcomes; the
// procedure runs against the real simulator, no stand-in.
TEST(LabSimulatorExecutable, UdpFaultSwitchesGiveEachResetOutcome) {
    REQUIRE_LAB();
    using State = FactoryResetState;
    using P = FactoryResetProcedure;
    const struct {
        const char* situation;
        QStringList switches;
        State outcome;
        QString message;
        int noticesSent;   // "udp: sent restart notice" lines in the simulator's log
        int finalCommands; // final commands the simulator received
    } cases[] = {
        {"initial command never answered",
         {"--udp-ignore-initial"},
         State::failed,
         P::messageInitialTimeout,
         0,
         0},
        {"initial command refused",
         {"--udp-initial-code", "2"},
         State::failed,
         P::messageInitialRefused,
         0,
         0},
        {"no restart notice", {"--udp-restart-notices", "0"}, State::failed, P::messageNoResponse, 0, 0},
        {"final command never answered", {"--udp-ignore-final"}, State::failed, P::messageFinalFailed, 1, 1},
        {"final command answered 0", {"--udp-final-code", "0"}, State::failed, P::messageDeviceTimeout, 1, 1},
        {"final command answered 3", {"--udp-final-code=3"}, State::failed, P::messageFinalFailed, 1, 1},
        {"restart notice three times: one final command",
         {"--udp-restart-notices", "3"},
         State::completed,
         P::messageCompleted,
         3,
         1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.situation);
        SimProcess sim(QStringList{QStringLiteral("--ip"), QStringLiteral("198.18.0.10"),
                                   QStringLiteral("--mac"), QStringLiteral("02:00:00:00:00:0a"),
                                   QStringLiteral("--restart-after"), simulatedPowerCycle} +
                       c.switches);
        ASSERT_TRUE(waitUntil(
            [&] { return sim.logged(QStringLiteral("udp: listening on 198.18.0.10:49151")); }, 10000))
            << sim.log().toStdString();
        const std::optional<DeviceInfo> device =
            runTask(getDeviceInfoByIp(QStringLiteral("198.18.0.10"), quick));
        ASSERT_TRUE(device.has_value()) << sim.log().toStdString();

        // ack wait, restart-notice wait, pause before the final command, pause before closing
        FactoryResetProcedure reset(0, *device, {500, 2500, 50, 50});
        reset.start();
        ASSERT_TRUE(waitUntil(
            [&] { return reset.state() == State::completed || reset.state() == State::failed; }, 10000))
            << reset.message().toStdString();
        EXPECT_EQ(reset.state(), c.outcome);
        EXPECT_EQ(reset.message(), c.message);
        EXPECT_EQ(int(sim.log().count(QStringLiteral("udp: sent restart notice"))), c.noticesSent)
            << sim.log().toStdString();
        EXPECT_EQ(int(sim.log().count(QStringLiteral("factory reset (final) from"))), c.finalCommands)
            << sim.log().toStdString();
        EXPECT_EQ(reset.finalCommandsStarted(), c.finalCommands);
        EXPECT_EQ(sim.logged(QStringLiteral("factory settings restored")), c.outcome == State::completed);
    }
}

TEST(LabSimulatorExecutable, IgnoringDiscoveryHidesTheCoupler) {
    REQUIRE_LAB();
    SimProcess sim({QStringLiteral("--ip"), QStringLiteral("198.18.0.10"),
                    QStringLiteral("--udp-ignore-discovery"), QStringLiteral("all")});
    ASSERT_TRUE(
        waitUntil([&] { return sim.logged(QStringLiteral("udp: listening on 198.18.0.10:49151")); }, 10000))
        << sim.log().toStdString();
    const DiscoveryResult result = runTask(sendAndListenMulticast(std::nullopt, quick));
    EXPECT_TRUE(result.empty());
    // Every attempt's request reached it and went unanswered.
    EXPECT_EQ(int(sim.log().count(QStringLiteral("left unanswered (fault switch)"))), quick.maxAttempts)
        << sim.log().toStdString();
}

// `tarvek discover` shows control characters of a coupler's alias escaped, never raw, in its
// table; its JSON document carries them as JSON escapes.
TEST(LabSimulatorExecutable, DiscoverPrintsDeviceTextEscaped) {
    REQUIRE_LAB();
    SimProcess sim({QStringLiteral("--ip"), QStringLiteral("198.18.0.10"), QStringLiteral("--alias"),
                    QStringLiteral("\x1b[2J\x1b]0;X\x07"
                                   "A")});
    ASSERT_TRUE(
        waitUntil([&] { return sim.logged(QStringLiteral("udp: listening on 198.18.0.10:49151")); }, 10000))
        << sim.log().toStdString();
    for (const bool json : {false, true}) {
        SCOPED_TRACE(json ? "--json" : "table");
        QProcess tool;
        tool.start(testpaths::cliPath(),
                   json ? QStringList{QStringLiteral("discover"), QStringLiteral("--json")}
                        : QStringList{QStringLiteral("discover")});
        ASSERT_TRUE(tool.waitForFinished(30000));
        const QByteArray out = tool.readAllStandardOutput();
        EXPECT_EQ(tool.exitCode(), 0) << tool.readAllStandardError().toStdString();
        EXPECT_FALSE(out.contains('\x1b')) << out.toStdString();
        EXPECT_FALSE(out.contains('\x07')) << out.toStdString();
        if (json)
            EXPECT_TRUE(out.contains(R"("\u001b[2J\u001b]0;X\u0007A")")) << out.toStdString();
        else
            EXPECT_TRUE(out.contains(R"(\x1b[2J\x1b]0;X\x07A)")) << out.toStdString();
    }
}
