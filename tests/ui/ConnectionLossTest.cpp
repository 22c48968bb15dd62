// The window under faults: a connection that closes under an open page, the coupler reporting a
// lost link, offline work that must not reach a device, and writes refused when the device's
// module list cannot be read or is not the station's.

#include "AppFixture.h"

#include "coupler/CouplerTexts.h"
#include "sim/SimCoupler.h"
#include "sim/SimServer.h"
#include "ui/module_config/AddSlotDialog.h"
#include "ui/shell/Theme.h"
#include "ui/system_config/CouplerCfgPage.h"
#include "ui/widgets/StatusDot.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace tarvek;
using apptest::AppTest;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

class ConnectionLossTest : public AppTest {
protected:
    void startDevice(const QStringList& modules) {
        device = std::make_unique<sim::SimCoupler>(modules);
        device->logToStderr = false;
        device->settings.alias = QStringLiteral("PRESS-7");
        device->settings.mac = QStringLiteral("02:aa:bb:cc:dd:ee");
        QObject::connect(device.get(), &sim::SimCoupler::lineLogged,
                         [this](const QString& l) { requests << l; });
        server = std::make_unique<sim::SimServer>(*device);
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0));
    }
    // Connects through the device selection screen, as the user does.
    void connectWindow() {
        coupler->port = server->port();
        window->pageStack()->resetToHome();
        ASSERT_TRUE(waitUntil([&] { return selection() && selection()->scansFinished() >= 1; }));
        runTask(selection()->connectTo(QStringLiteral("127.0.0.1")));
        ASSERT_TRUE(coupler->isConnected);
        ASSERT_TRUE(waitUntil([&] { return home()->situation() == MyHomePage::Situation::online; }));
    }
    bool asked(int functionCode) const {
        return !requests.filter(QStringLiteral(" 0x%1 ").arg(functionCode, 2, 16, QLatin1Char('0')))
                    .isEmpty();
    }
    // The colour of the last toast with this text (invalid when there was none).
    static QColor toastColor(const QString& text) {
        const int i = ToastQueue::history().lastIndexOf(text);
        return i < 0 || i >= ToastQueue::historyColors().size() ? QColor() : ToastQueue::historyColors()[i];
    }
    static QString lastToastStartingWith(const QString& prefix) {
        for (int i = int(ToastQueue::history().size()) - 1; i >= 0; --i)
            if (ToastQueue::history()[i].startsWith(prefix))
                return ToastQueue::history()[i];
        return {};
    }
    int lossToasts() const {
        return int(ToastQueue::history().filter(QStringLiteral("Connection lost: ")).size());
    }
    // The window as it must be once the device is gone: offline work with the station kept,
    // device entries off, pages closed.
    void expectShownOffline(size_t slots) {
        Tarvek& c = *coupler;
        EXPECT_FALSE(c.isConnected);
        EXPECT_EQ(window->pageStack()->depth(), 1);
        EXPECT_EQ(c.slots.size(), slots);
        EXPECT_EQ(home()->situation(), MyHomePage::Situation::offline);
        EXPECT_EQ(couplertexts::statusText(c), QStringLiteral("Offline Mode"));
        for (const char* id : {"systemConfig", "ioConfig", "importConfig", "updateFirmware"})
            EXPECT_FALSE(menu()->isItemActive(QString::fromLatin1(id))) << id;
        for (const char* id : {"exportConfig", "modbusMap", "disconnect"})
            EXPECT_TRUE(menu()->isItemActive(QString::fromLatin1(id))) << id;
        // Update Firmware no longer opens, whichever way it is reached.
        menu()->tap(QStringLiteral("updateFirmware"));
        home()->_handleUpdateFirmware();
        EXPECT_EQ(window->pageStack()->depth(), 1);
        EXPECT_TRUE(toasted(QStringLiteral("TARVEK Not Connected")));
    }

    std::unique_ptr<sim::SimCoupler> device;
    std::unique_ptr<sim::SimServer> server;
    QStringList requests;
};

TEST_F(ConnectionLossTest, AConnectionClosedUnderAnOpenPageShowsOfflineWithinASecond) {
    startDevice({"TK-101", "TK-403"});
    connectWindow();
    menu()->tap(QStringLiteral("systemConfig"));
    ASSERT_EQ(window->pageStack()->depth(), 2);
    ASSERT_TRUE(qobject_cast<CouplerCfgPage*>(window->pageStack()->top()));

    QElapsedTimer clock;
    clock.start();
    server->closeConnections();
    ASSERT_TRUE(waitUntil([&] { return !coupler->isConnected && window->pageStack()->depth() == 1; }, 1000))
        << "still shown online " << clock.elapsed() << " ms after the peer closed";
    EXPECT_LT(clock.elapsed(), 1000);
    RecordProperty("shownOfflineAfterMs", int(clock.elapsed()));
    const QString notice = lastToastStartingWith(QStringLiteral("Connection lost: "));
    ASSERT_FALSE(notice.isEmpty()) << ToastQueue::history().join(" | ").toStdString();
    EXPECT_EQ(toastColor(notice), theme::red());
    expectShownOffline(2);

    // Reported once: later events of the dead link say nothing more.
    testsupport::spinFor(100);
    EXPECT_EQ(lossToasts(), 1);
}

TEST_F(ConnectionLossTest, TheCouplersLostLinkReportIsHandledOnceWhateverReportsFirst) {
    startDevice({"TK-101", "TK-403", "TK-503"});
    connectWindow();
    menu()->tap(QStringLiteral("modbusMap"));
    ASSERT_EQ(window->pageStack()->depth(), 2);
    ASSERT_TRUE(coupler->onConnectionLost) << "the window listens for lost links";

    // The coupler reports a lost link (an expired request deadline, say) while the socket is open.
    coupler->onConnectionLost(QStringLiteral("no reply to function 0x53 within 5 s"));
    ASSERT_TRUE(waitUntil([&] { return window->pageStack()->depth() == 1; }, 1000));
    EXPECT_TRUE(toasted(QStringLiteral("Connection lost: no reply to function 0x53 within 5 s")));
    EXPECT_EQ(toastColor(QStringLiteral("Connection lost: no reply to function 0x53 within 5 s")),
              theme::red());
    expectShownOffline(3);
    EXPECT_TRUE(waitUntil([&] { return server->connectionCount() == 0; }, 1000)) << "the link was closed";

    // A second report of the same loss changes nothing.
    coupler->onConnectionLost(QStringLiteral("the TARVEK closed the connection"));
    testsupport::spinFor(100);
    EXPECT_EQ(lossToasts(), 1);

    // Disconnect by the user is no loss.
    menu()->tap(QStringLiteral("disconnect"));
    connectWindow();
    menu()->tap(QStringLiteral("disconnect"));
    testsupport::spinFor(150);
    EXPECT_EQ(lossToasts(), 1);
    EXPECT_EQ(home()->situation(), MyHomePage::Situation::notConfigured);
}

TEST_F(ConnectionLossTest, OfflineWorkShowsNoDeviceDataAndEditConfigurationSendsNothing) {
    startDevice({"TK-101", "TK-403"});
    connectWindow();
    Tarvek& c = *coupler;
    ASSERT_EQ(c.alias, QStringLiteral("PRESS-7"));
    menu()->tap(QStringLiteral("disconnect"));
    ASSERT_TRUE(waitUntil([&] { return server->connectionCount() == 0; }, 2000));

    // Offline work on a new station; the coupler object still remembers the earlier device.
    seams().dialogs.setNextAnswer(
        [](QDialog* d) { qobject_cast<AddSlotDialog*>(d)->chooseModel(QStringLiteral("TK-101")); });
    menu()->tap(QStringLiteral("createOfflineConfigurationFile"));
    ASSERT_TRUE(waitUntil([&] { return home()->situation() == MyHomePage::Situation::offline; }, 2000));
    home()->tapCoupler();
    auto* card = home()->findChild<QWidget*>(QStringLiteral("configCard"));
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->findChild<QLabel*>(QStringLiteral("offlineNote")));
    EXPECT_FALSE(card->findChild<QPushButton*>(QStringLiteral("editConfigurationButton")));
    EXPECT_FALSE(card->findChild<QPushButton*>(QStringLiteral("factoryResetButton")));
    for (QLabel* l : card->findChildren<QLabel*>()) {
        EXPECT_FALSE(l->text().contains(QStringLiteral("127.0.0.1"))) << l->text().toStdString();
        EXPECT_FALSE(l->text().contains(QStringLiteral("02:aa:bb"))) << l->text().toStdString();
    }

    // The system configuration screen reached anyway (its handler) cannot send either.
    requests.clear();
    home()->_navigateToSystemConfigPage();
    auto* page = qobject_cast<CouplerCfgPage*>(window->pageStack()->top());
    ASSERT_TRUE(page);
    auto* save = page->findChild<QPushButton*>(QStringLiteral("saveButton"));
    ASSERT_TRUE(save);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(page->findChild<QLabel*>(QStringLiteral("offlineNote")));
    save->click();
    runTask(page->save());
    EXPECT_EQ(page->currentSnackColor(), QStringLiteral("red"));
    testsupport::spinFor(200);
    EXPECT_FALSE(asked(0x50));
    EXPECT_TRUE(requests.isEmpty()) << requests.join(" | ").toStdString();
    EXPECT_EQ(server->connectionCount(), 0);
    EXPECT_FALSE(c.isConnected);
    EXPECT_EQ(device->settings.alias, QStringLiteral("PRESS-7"));
}

TEST_F(ConnectionLossTest, ConfigureWritesOnlyWhenTheDeviceReportsTheStationsModules) {
    startDevice({"TK-101", "TK-403"});
    connectWindow();
    Tarvek& c = *coupler;
    const auto configure = [&] {
        requests.clear();
        ToastQueue::history().clear();
        runTask(home()->_handleConfigureDevice());
    };
    const auto wrote = [&] { return asked(0x52) || asked(0x54) || asked(0x50); };

    // The module list is refused.
    device->faults.exceptions[0x49] = 4;
    configure();
    EXPECT_FALSE(wrote());
    QString notice = lastToastStartingWith(QStringLiteral("Configuration not sent: "));
    EXPECT_TRUE(notice.contains(QStringLiteral("module list could not be read"))) << notice.toStdString();
    EXPECT_EQ(toastColor(notice), theme::red());
    device->faults.exceptions.clear();

    // The station on screen holds another module than the device.
    auto kept = std::move(c.slots[1]);
    c.slots[1] = CreateSlot::createSlotByCode(QStringLiteral("TK-201"));
    c.slots[1]->slotCfg.slotIndex = 2;
    configure();
    EXPECT_FALSE(wrote());
    EXPECT_TRUE(toasted(
        QStringLiteral("Configuration not sent: Slot 2: the device reports TK-403, the station has TK-201")))
        << ToastQueue::history().join(" | ").toStdString();
    c.slots[1] = std::move(kept);

    // Matching modules: both blocks go out once the user, told that nothing changes, still asks.
    seams().dialogs.setNextAnswer(
        [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("writeAnywayButton"))->click(); });
    configure();
    EXPECT_TRUE(asked(0x52));
    EXPECT_TRUE(asked(0x54));
    EXPECT_TRUE(toasted(QStringLiteral("Configuration sent successfully")));

    // A module list that never comes: the deadline ends the link and the window goes offline.
    c.requestTimeoutMs = 200;
    device->faults.silent.insert(0x49);
    configure();
    EXPECT_FALSE(wrote());
    ASSERT_TRUE(waitUntil([&] { return !c.isConnected && lossToasts() == 1; }, 1000));
    expectShownOffline(2);
    c.requestTimeoutMs = Tarvek::defaultRequestTimeoutMs;
}

TEST_F(ConnectionLossTest, ImportNeedsTheDevicesModuleList) {
    startDevice({});
    connectWindow();
    ASSERT_TRUE(coupler->slots.empty());
    seams().files.setNextPath(QStringLiteral("/nonexistent/never-read.tarvek"));
    menu()->tap(QStringLiteral("importConfig"));
    EXPECT_TRUE(toasted(MyHomePage::noModuleListText));
    EXPECT_EQ(toastColor(MyHomePage::noModuleListText), theme::red());
    EXPECT_TRUE(seams().files.hasPending()) << "no file is chosen when there is nothing to check it against";
    EXPECT_TRUE(coupler->slots.empty());
    seams().files.clear();
}

} // namespace

namespace {

TEST_F(ConnectionLossTest, TheReplyTimeoutIsSetOnTheDeviceSelectionScreen) {
    auto* field = selection()->findChild<QSpinBox*>(QStringLiteral("requestTimeoutField"));
    ASSERT_TRUE(field);
    EXPECT_EQ(field->value(), Tarvek::defaultRequestTimeoutMs / 1000);
    field->setValue(12);
    EXPECT_EQ(coupler->requestTimeoutMs, 12000);
    // A deadline the user chose bounds the status query too; the default keeps the query's own.
    EXPECT_EQ(coupler->statusLimitMs, 12000);
    field->setValue(Tarvek::defaultRequestTimeoutMs / 1000);
    EXPECT_EQ(coupler->requestTimeoutMs, Tarvek::defaultRequestTimeoutMs);
    EXPECT_EQ(coupler->statusLimitMs, Tarvek::defaultStatusLimitMs);
}

} // namespace

// The station screen names its coupler at all times: alias, address and online; once the link is
// gone, offline with the file last written ("not saved" before any); a station opened from a file
// names the file. The coupler picture's PWR and RUN lamps are lit only online.
TEST_F(ConnectionLossTest, TheStationHeaderNamesTheCouplerAndTheFile) {
    startDevice({"TK-101", "TK-403"});
    connectWindow();
    const auto header = [&] {
        auto* l = home()->findChild<QLabel*>(QStringLiteral("stationHeader"));
        return !l               ? QStringLiteral("(no header)")
               : l->isVisible() ? l->accessibleName()
                                : "(hidden) " + l->accessibleName();
    };
    const auto lampsOff = [&] {
        auto* coupler = home()->findChild<QWidget*>(QStringLiteral("couplerContainer"));
        auto* picture = coupler ? coupler->findChild<QLabel*>(QStringLiteral("picture")) : nullptr;
        return picture ? picture->property("lampsOff").toBool() : false;
    };
    const QString dot = QStringLiteral(" \u00b7 ");
    EXPECT_EQ(header(), "PRESS-7" + dot + "127.0.0.1" + dot + "Online");
    EXPECT_FALSE(lampsOff());

    server->closeConnections();
    ASSERT_TRUE(waitUntil([&] { return home()->situation() == MyHomePage::Situation::offline; }));
    ASSERT_TRUE(waitUntil([&] {
        return header() == "PRESS-7" + dot + "127.0.0.1" + dot + "Offline" + dot + "not saved";
    })) << header().toStdString();
    EXPECT_TRUE(lampsOff());

    // Exported under a name without the extension: the header names the file as written.
    QTemporaryDir dir;
    seams().files.setNextPath(dir.filePath(QStringLiteral("press-7")));
    runTask(home()->_handleExportConfiguration());
    EXPECT_EQ(header(), "PRESS-7" + dot + "127.0.0.1" + dot + "Offline" + dot + "press-7.tarvek");

    // Opened from a file after a disconnect: the file, and no coupler.
    home()->onDisconnect();
    runTask(home()->openOfflineConfiguration(dir.filePath(QStringLiteral("press-7.tarvek"))));
    ASSERT_EQ(home()->situation(), MyHomePage::Situation::offline);
    ASSERT_TRUE(waitUntil([&] { return header() == "Offline" + dot + "press-7.tarvek"; }))
        << header().toStdString();
    EXPECT_TRUE(lampsOff());
}

// Export's file dialog shows the name the file will be written under, with the extension the
// program adds, while the user types.
TEST_F(ConnectionLossTest, ExportsSaveDialogShowsTheFinalName) {
    startDevice({"TK-101"});
    connectWindow();
    QCoro::Task<void> exporting = home()->_handleExportConfiguration();
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        return dialog != nullptr;
    }));
    auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    auto* shown = dialog->findChild<QLabel*>(QStringLiteral("finalNameLabel"));
    ASSERT_TRUE(edit && shown);
    EXPECT_EQ(shown->text(), QStringLiteral("Will be saved as: PRESS-7.tarvek"));
    edit->setText(QStringLiteral("line a"));
    EXPECT_EQ(shown->text(), QStringLiteral("Will be saved as: line a.tarvek"));
    dialog->reject();
    runTask(std::move(exporting));
}
