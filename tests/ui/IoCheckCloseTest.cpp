// Closing the window while the I/O Check holds forced outputs: the close waits for the release
// (the coupler's outputs are back to what they held), and a coupler that no longer answers or is
// gone holds the close no longer than the request deadline and is reported.

#include "AppFixture.h"
#include "LogCapture.h"

#include "link/ModbusClientImpl.h"
#include "link/StandardModbus.h"
#include "sim/SimCoupler.h"
#include "sim/SimServer.h"
#include "ui/iocheck/IoCheckPage.h"
#include "ui/module_config/QuestionDialog.h"
#include "ui/shell/SafetyBanner.h"

#include <QElapsedTimer>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

using namespace tarvek;
using apptest::AppTest;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

constexpr int coilAddress = 2; // slot 2 (TK-206) channel 3 behind the TK-102 in slot 1

class IoCheckCloseTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        device = std::make_unique<sim::SimCoupler>(
            QStringList{QStringLiteral("TK-102"), QStringLiteral("TK-206")});
        device->logToStderr = false;
        server = std::make_unique<sim::SimServer>(*device);
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0));
        coupler->port = server->port();
        window->pageStack()->resetToHome();
        ASSERT_TRUE(waitUntil([&] { return selection() && selection()->scansFinished() >= 1; }));
        runTask(selection()->connectTo(QStringLiteral("127.0.0.1")));
        ASSERT_TRUE(coupler->isConnected);
        ASSERT_TRUE(waitUntil([&] { return home()->situation() == MyHomePage::Situation::online; }));
    }
    void TearDown() override {
        AppTest::TearDown();
        server.reset();
        device.reset();
    }

    // The coil is on before the I/O Check opens; the check forces it off.
    IoCheckPage* openAndForceOff() {
        StandardModbus modbus(coupler->client);
        runTask(modbus.writeSingleCoil(coilAddress, true));
        EXPECT_TRUE(device->registerMap().coil(coilAddress));
        menu()->tap(QStringLiteral("ioCheck"));
        auto* page = qobject_cast<IoCheckPage*>(window->pageStack()->top());
        if (!page)
            return nullptr;
        seams().dialogs.setNextAnswer(QDialog::Accepted);
        page->requestForce(2, 3, 0);
        EXPECT_TRUE(waitUntil([&] { return !device->registerMap().coil(coilAddress); }));
        // The coupler has the write; wait for its answer to reach the page as well.
        EXPECT_TRUE(waitUntil([&] {
            const auto& forces = page->check().forces();
            return forces.size() == 1 && forces.front().confirmed;
        }));
        return page;
    }

    std::unique_ptr<sim::SimCoupler> device;
    std::unique_ptr<sim::SimServer> server;
};

TEST_F(IoCheckCloseTest, ClosingReleasesTheForcesFirst) {
    IoCheckPage* page = openAndForceOff();
    ASSERT_TRUE(page);
    ASSERT_TRUE(device->registerMap().coil(coilAddress) == false);

    // The first close is held back until the release has been written.
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(window->isClosing());
    // Asking again while it releases changes nothing.
    EXPECT_FALSE(window->close());

    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, 3000));
    EXPECT_TRUE(device->registerMap().coil(coilAddress));
    EXPECT_TRUE(page->check().forces().empty());
    EXPECT_FALSE(window->isClosing());
    EXPECT_TRUE(toasted(MyApp::releasingText));
    EXPECT_EQ(apptest::shownDialog<QuestionDialog>(), nullptr);

    // Nothing forced: the window closes at once.
    window->show();
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

// A coupler that does not answer the release, and one whose connection is gone: the window closes
// within the request deadline, tells the user which output stays forced and logs it.
class IoCheckDeadCloseTest : public IoCheckCloseTest, public ::testing::WithParamInterface<bool> {};

TEST_P(IoCheckDeadCloseTest, ClosesWithinTheDeadlineAndReports) {
    const bool silent = GetParam();
    IoCheckPage* page = openAndForceOff();
    ASSERT_TRUE(page);
    constexpr int deadlineMs = 400;
    coupler->requestTimeoutMs = deadlineMs;
    if (silent)
        device->faults.silent = {stdmodbus::fcWriteSingleCoil};
    else
        server->closeConnections();

    QString told;
    seams().dialogs.setNextAnswer([&told](QDialog* d) {
        for (QLabel* l : d->findChildren<QLabel*>())
            told += l->text() + QLatin1Char('\n');
        d->done(QDialog::Accepted);
    });
    testsupport::LogCapture log;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(window->close());
    ASSERT_TRUE(waitUntil([&] { return !window->isVisible(); }, 4 * deadlineMs));
    const qint64 took = clock.elapsed();

    EXPECT_FALSE(seams().dialogs.hasPending()) << "the user was not told";
    EXPECT_TRUE(told.contains(MyApp::notReleasedTitle)) << told.toStdString();
    EXPECT_TRUE(told.contains(QRegularExpression(
        QStringLiteral("Slot 2 channel 3 \\(\\S+\\) not released, last confirmed value 0: \\S"))))
        << told.toStdString();
    EXPECT_TRUE(
        log.containsPrefix(QStringLiteral("Closing with forced outputs not released: Slot 2 channel 3")))
        << log.lines().join(QLatin1Char('\n')).toStdString();
    // The truth on the device: the coil is still off.
    EXPECT_FALSE(device->registerMap().coil(coilAddress));
    if (silent) {
        EXPECT_GE(took, deadlineMs - 50);
        EXPECT_TRUE(told.contains(QStringLiteral("no answer within %1 ms").arg(deadlineMs)))
            << told.toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Coupler, IoCheckDeadCloseTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Silent" : "ConnectionClosed");
                         });

// The connection lost while an output is forced: a banner above every page names the output, the
// value it was forced to and the one it held, and what the coupler does on its own; it stays after
// the I/O Check is gone, until dismissed. The next connection to the same coupler offers to write
// the earlier value back, and writes it only on yes.
TEST_F(IoCheckCloseTest, ALostConnectionLeavesABannerAndTheNextConnectionOffersTheWriteBack) {
    IoCheckPage* page = openAndForceOff();
    ASSERT_TRUE(page);
    page->link().firstPauseMs = 20;
    SafetyBanner* banner = window->safetyBanner();
    ASSERT_TRUE(banner);
    EXPECT_FALSE(banner->isVisible());

    const quint16 port = server->port();
    server.reset(); // the coupler is gone: no reconnect
    ASSERT_TRUE(waitUntil([&] { return banner->isVisible(); }));
    const QString told = banner->text();
    EXPECT_TRUE(told.contains(QStringLiteral("Outputs may still be forced on TARVEK (127.0.0.1)")))
        << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Slot 2 channel 3 (000003): forced to 0, held 1 before")))
        << told.toStdString();
    EXPECT_TRUE(
        told.contains(QStringLiteral("The coupler disables its outputs 30 seconds after the link went down")))
        << told.toStdString();

    // Leaving the I/O Check and going home does not take the warning away.
    window->pageStack()->popToHome();
    QCoreApplication::processEvents();
    EXPECT_TRUE(banner->isVisible());
    EXPECT_EQ(banner->text(), told);
    if (const QByteArray out = qgetenv("TARVEK_SCREENSHOT_DIR"); !out.isEmpty())
        window->grab().save(QString::fromLocal8Bit(out) + QStringLiteral("/safety-banner.png"));

    // The same coupler again: the earlier value is offered; "Not Now" writes nothing.
    server = std::make_unique<sim::SimServer>(*device);
    ASSERT_TRUE(server->listen(QHostAddress::LocalHost, port));
    home()->onDisconnect(); // the offline station is put away: back to the device list
    ASSERT_TRUE(waitUntil([&] { return selection() && selection()->scansFinished() >= 1; }));
    QString offered;
    seams().dialogs.setNextAnswer([&offered](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("writeBackDialog"));
        for (const QLabel* l : d->findChildren<QLabel*>())
            offered += l->text();
        d->findChild<QPushButton*>(QStringLiteral("notNowButton"))->click();
    });
    runTask(selection()->connectTo(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(offered.contains(QStringLiteral("Slot 2 channel 3 (000003): write 1 (was forced to 0)")))
        << offered.toStdString();
    EXPECT_FALSE(device->registerMap().coil(coilAddress));

    // Connected once more and "Write Back": the coil holds its earlier value, and nothing is offered later.
    home()->onDisconnect();
    ASSERT_TRUE(waitUntil([&] { return selection() != nullptr; }));
    seams().dialogs.setNextAnswer(
        [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("writeBackButton"))->click(); });
    runTask(selection()->connectTo(QStringLiteral("127.0.0.1")));
    EXPECT_TRUE(device->registerMap().coil(coilAddress));
    EXPECT_FALSE(banner->hasWriteBackFor(coupler->mac));
    EXPECT_FALSE(seams().dialogs.hasPending());

    // Dismissed, the banner is gone.
    banner->findChild<QPushButton*>(QStringLiteral("dismissSafetyBannerButton"))->click();
    EXPECT_FALSE(banner->isVisible());
}

} // namespace
