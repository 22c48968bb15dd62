// The tarvek-sim executable's UDP side in the lab: its command-line options, its discovery reply
// and the factory reset through to the simulator's own factory settings.

#include "LabNetwork.h"
#include "QtPrinters.h"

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
                        QStringLiteral("--"), QStringLiteral(TARVEK_SIM_EXE)} +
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
} // namespace

TEST(LabSimulatorExecutable, AnswersDiscoveryAndRestoresItsFactorySettings) {
    REQUIRE_LAB();
    SimProcess sim({QStringLiteral("--ip"), QStringLiteral("198.18.0.10"), QStringLiteral("--alias"),
                    QStringLiteral("PLANT-A"), QStringLiteral("--mac"), QStringLiteral("02:00:00:00:00:0a"),
                    QStringLiteral("--restart-after"), QStringLiteral("0.2")});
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
