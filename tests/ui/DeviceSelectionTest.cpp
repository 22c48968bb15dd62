// The device selection screen: the connect sequence against a simulated coupler on 127.0.0.1
// filling the station row, address checks, and the link-local dialog.

#include "AppFixture.h"

#include "sim/SimCoupler.h"
#include "sim/SimServer.h"
#include "ui/device_selection/LinkLocalDialog.h"
#include "ui/module_config/ContainerFrame.h"

#include <QClipboard>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace tarvek;
using apptest::AppTest;
using apptest::shownDialog;
using testsupport::waitUntil;

namespace {

class DeviceSelectionTest : public AppTest {};

TEST_F(DeviceSelectionTest, ConnectingToASimulatedStationFillsTheModuleRow) {
    const QStringList modules{"TK-102", "TK-206", "TK-403", "TK-503"};
    sim::SimCoupler device(modules);
    device.logToStderr = false;
    sim::SimServer server(device);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    // The screen takes the port for its next connect from the coupler when it is made.
    coupler->port = server.port();
    window->pageStack()->resetToHome();
    ASSERT_TRUE(waitUntil([&] { return selection() && selection()->scansFinished() >= 1; }));
    EXPECT_EQ(selection()->findChild<QLabel*>(QStringLiteral("listMessage"))->text(),
              QStringLiteral("No device found"));

    selection()->ipField()->setText(QStringLiteral("  127.0.0.1 "));
    selection()->findChild<QPushButton*>(QStringLiteral("manualConnectButton"))->click();
    ASSERT_TRUE(waitUntil([&] {
        return !selection() && home()->situation() == MyHomePage::Situation::online;
    })) << tarvek::ToastQueue::history().join(QStringLiteral(" | ")).toStdString();

    Tarvek& c = *coupler;
    EXPECT_EQ(c.ip, QStringLiteral("127.0.0.1"));
    EXPECT_EQ(c.context, ContextOptions::onlineMode);
    QStringList row;
    for (int i = 0; home()->findChild<ContainerFrame*>(QStringLiteral("slotContainer_%1").arg(i)); ++i)
        row << c.slots[size_t(i)]->name();
    EXPECT_EQ(row, modules);
    EXPECT_TRUE(home()->findChild<ContainerFrame*>(QStringLiteral("couplerContainer")));
    EXPECT_FALSE(home()->findChild<ContainerFrame*>(QStringLiteral("addSlotButton")));
    EXPECT_FALSE(home()->findChild<QToolButton*>(QStringLiteral("deleteSlotButton")));
    EXPECT_TRUE(home()->floatingButton()->text().contains(QStringLiteral("Configure")));

    // The analog module opens into its configuration view; the coupler card shows the device's facts.
    home()->tapSlot(2);
    EXPECT_TRUE(home()
                    ->findChild<ContainerFrame*>(QStringLiteral("slotContainer_2"))
                    ->findChild<QWidget*>(QStringLiteral("slotConfigView")));
    home()->tapCoupler();
    EXPECT_FALSE(home()->selectedSlotIndex());
    auto* card = home()->findChild<QWidget*>(QStringLiteral("configCard"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->findChild<QPushButton*>(QStringLiteral("factoryResetButton")));

    // Disconnect returns to device selection.
    menu()->tap(QStringLiteral("disconnect"));
    EXPECT_FALSE(c.isConnected);
    EXPECT_TRUE(c.slots.empty());
    EXPECT_EQ(home()->situation(), MyHomePage::Situation::notConfigured);
    EXPECT_TRUE(selection());
}

TEST_F(DeviceSelectionTest, ConfigureAsksAboutDhcpAndSendsOnlyWhenToldToGoOn) {
    sim::SimCoupler device(QStringList{"TK-101", "TK-403"});
    device.logToStderr = false;
    device.settings.dhcp = true;
    QStringList requests;
    QObject::connect(&device, &sim::SimCoupler::lineLogged, [&](const QString& l) { requests << l; });
    sim::SimServer server(device);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    coupler->port = server.port();
    window->pageStack()->resetToHome();
    ASSERT_TRUE(waitUntil([&] { return selection() && selection()->scansFinished() >= 1; }));
    testsupport::runTask(selection()->connectTo(QStringLiteral("127.0.0.1")));
    ASSERT_EQ(home()->situation(), MyHomePage::Situation::online);
    auto sent = [&] { return !requests.filter(QStringLiteral(" 0x52 ")).isEmpty(); };

    // The device already holds the configuration on screen: every configure below asks again.
    const auto writeAnyway = [this] {
        seams().dialogs.setNextAnswer(
            [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("writeAnywayButton"))->click(); });
    };

    // Dismissed (a click outside): nothing is sent, nothing opens.
    writeAnyway();
    seams().dialogs.setNextAnswer(QDialog::Rejected);
    testsupport::runTask(home()->_handleConfigureDevice());
    EXPECT_FALSE(sent());
    EXPECT_EQ(window->pageStack()->depth(), 1);

    // "Continue with DHCP": both blocks go out and the page says so.
    writeAnyway();
    seams().dialogs.setNextAnswer([](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("dhcpWarningDialog"));
        d->findChild<QPushButton*>(QStringLiteral("continueWithDhcpButton"))->click();
    });
    testsupport::runTask(home()->_handleConfigureDevice());
    EXPECT_TRUE(sent());
    EXPECT_TRUE(toasted(QStringLiteral("Configuration sent successfully")));

    // "Configure Static IP": the system configuration screen opens instead.
    writeAnyway();
    seams().dialogs.setNextAnswer(
        [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("configureStaticIpButton"))->click(); });
    testsupport::runTask(home()->_handleConfigureDevice());
    EXPECT_EQ(window->pageStack()->depth(), 2);
}

TEST_F(DeviceSelectionTest, MalformedAddressesAreRefusedBeforeAnythingIsSent) {
    for (const char* text : {"198.18.0.300", "198.18.0", "a.b.c.d", "198..0.1", ""}) {
        SCOPED_TRACE(text);
        ToastQueue::history().clear();
        selection()->ipField()->setText(QString::fromLatin1(text));
        testsupport::runTask(selection()->connectTo(std::nullopt));
        EXPECT_EQ(ToastQueue::history(), QStringList{QStringLiteral("Invalid IP address format")});
        EXPECT_FALSE(coupler->isConnected);
    }
    // The lookup pair checks the field the same way.
    ToastQueue::history().clear();
    selection()->findChild<QPushButton*>(QStringLiteral("lookupIdentifyButton"))->click();
    EXPECT_TRUE(toasted(QStringLiteral("Invalid IP address format")));
}

TEST_F(DeviceSelectionTest, LinkLocalCardAddressOpensTheApipaDialogWithItsCopyButton) {
    QApplication::clipboard()->clear();
    auto connect = selection()->connectTo(QStringLiteral("169.254.3.7"));
    auto* dialog = shownDialog<LinkLocalDialog>();
    ASSERT_TRUE(dialog);
    EXPECT_EQ(selection()->ipField()->text(), QStringLiteral("169.254.3.7"));
    EXPECT_TRUE(dialog->findChild<QLabel*>(QStringLiteral("bodyText"))
                    ->text()
                    .startsWith(QStringLiteral(
                        "The IP address 169.254.3.7 is an Automatic Private IP Address (APIPA).")));
    EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("apipaText"))->text(),
              QStringLiteral("APIPA Address: 169.254.10.10"));
    auto* copy = dialog->findChild<QToolButton*>(QStringLiteral("copyButton"));
    EXPECT_EQ(copy->toolTip(), QStringLiteral("Copy IP address"));
    copy->click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("169.254.10.10"));
    EXPECT_TRUE(toasted(QStringLiteral("IP address copied to clipboard")));
    dialog->findChild<QPushButton*>(QStringLiteral("okButton"))->click();
    testsupport::runTask(std::move(connect));
    EXPECT_FALSE(shownDialog<LinkLocalDialog>());
    EXPECT_EQ(coupler->ip, QStringLiteral("127.0.0.1")); // no connect was tried
}

// After a firmware update the list is scanned again until the updated coupler answers; it then
// says whether the coupler reports the version it was sent, or that it never came back.
TEST_F(DeviceSelectionTest, AfterAFirmwareUpdateTheCouplerIsAwaitedUntilItAnswers) {
    ASSERT_TRUE(waitUntil([&] { return selection() && selection()->scansFinished() >= 1; }));
    seams().timings.rescanPauseMs = 10;
    DeviceInfo updated;
    updated.ip = QStringLiteral("198.18.0.10");
    updated.mac = QByteArray::fromHex("0200000000aa");
    updated.alias = QByteArray("LINE-A") + QByteArray(26, '\0');
    updated.verMajor = 1;
    updated.verMinor = 5;
    InitialMenuOptionsPage* page = selection();

    page->showDevices({});
    page->awaitRestart(QStringLiteral("02:00:00:00:00:aa"), QStringLiteral("LINE-A"),
                       QStringLiteral("v1.5.0"));
    EXPECT_TRUE(page->restartNote().startsWith(QStringLiteral("Waiting for LINE-A to restart with v1.5.0")));
    // Not back yet: scanned again, still waiting.
    const int scans = page->scansFinished();
    ASSERT_TRUE(waitUntil([&] { return page->scansFinished() > scans; }));
    EXPECT_TRUE(page->restartNote().startsWith(QStringLiteral("Waiting for LINE-A")));
    page->showDevices({{1, updated}});
    EXPECT_EQ(page->restartNote(),
              QStringLiteral("LINE-A answers again and reports v1.5.0: the update took."));

    // Back with another version: said so.
    page->showDevices({});
    page->awaitRestart(QStringLiteral("02:00:00:00:00:AA"), QStringLiteral("LINE-A"),
                       QStringLiteral("v1.6.0"));
    page->showDevices({{1, updated}});
    EXPECT_EQ(page->restartNote(), QStringLiteral("LINE-A answers again but reports v1.5.0, not v1.6.0."));

    // Never back within the wait.
    seams().timings.restartWaitMs = 0;
    page->showDevices({});
    page->awaitRestart(QStringLiteral("02:00:00:00:00:AA"), QStringLiteral("LINE-A"),
                       QStringLiteral("v1.6.0"));
    page->showDevices({});
    EXPECT_EQ(page->restartNote(),
              QStringLiteral("LINE-A has not answered discovery within 0 s after the update."));
}

// The window is drawn before the first scan asks for the interfaces (and so before any socket is
// opened); a window that is never drawn still scans, once its latest timer fires.
TEST(DeviceSelectionFirstScan, WaitsForTheWindowToBeDrawnOrItsLatestTimer) {
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "shown window" : "hidden window");
        int asked = 0;
        tarvek::ScopedInterfaceProvider counting{[&asked] {
            ++asked;
            return QList<tarvek::NetworkInterfaceInfo>{};
        }};
        auto coupler = apptest::makeTestCoupler();
        UiTimings timings = apptest::shortTimings();
        timings.firstScanLatestMs = shown ? 60000 : 200;
        MyApp window(*coupler, QStringLiteral("9.8.7"), timings);
        auto* home = qobject_cast<MyHomePage*>(window.pageStack()->home());
        ASSERT_TRUE(home && home->deviceSelection());
        InitialMenuOptionsPage* page = home->deviceSelection();
        testsupport::spinFor(50);
        EXPECT_EQ(asked, 0);
        EXPECT_TRUE(page->isScanning()); // the list says it is searching from the first frame on
        if (shown)
            window.showCentred();
        ASSERT_TRUE(waitUntil([&] { return page->scansFinished() >= 1; }, 5000));
        EXPECT_GE(asked, 1);
    }
}

} // namespace
