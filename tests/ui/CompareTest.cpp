// Differences in the window: "Configure" shows what will change on the device before writing, and
// "Compare with File…" shows the station against a station file.

#include "AppFixture.h"

#include "files/StationFiles.h"
#include "modules/analog_outputs/AnalogOutputSlot.h"
#include "sim/SimCoupler.h"
#include "sim/SimServer.h"
#include "ui/compare/DifferencesDialog.h"
#include "ui/io_config/IoCfgPage.h"
#include "ui/shell/FileDialogs.h"

#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace tarvek;
using apptest::AppTest;
using testsupport::waitUntil;

namespace {

class CompareTest : public AppTest {
protected:
    sim::SimCoupler device{QStringList{"TK-101", "TK-503"}};
    sim::SimServer server{device};
    QStringList requests;

    void connectToSim() {
        device.logToStderr = false;
        QObject::connect(&device, &sim::SimCoupler::lineLogged, [this](const QString& l) { requests << l; });
        ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        coupler->port = server.port();
        window->pageStack()->resetToHome();
        ASSERT_TRUE(waitUntil([&] { return selection() && selection()->scansFinished() >= 1; }));
        testsupport::runTask(selection()->connectTo(QStringLiteral("127.0.0.1")));
        ASSERT_EQ(home()->situation(), MyHomePage::Situation::online);
    }
    bool ioBlockSent() const { return !requests.filter(QStringLiteral(" 0x52 ")).isEmpty(); }
    AnalogOutputSlot& outputSlot() { return dynamic_cast<AnalogOutputSlot&>(*coupler->slots.at(1)); }
};

QStringList rowOf(const QTableWidget* t, int row) {
    return {t->item(row, 0)->text(), t->item(row, 1)->text(), t->item(row, 2)->text()};
}

} // namespace

TEST_F(CompareTest, ConfigureShowsTheDifferencesBeforeWriting) {
    connectToSim();
    outputSlot().setStopValue(0, 777); // an edit on screen, not yet on the device

    // Cancel: the differences were shown, nothing is written.
    QStringList shown;
    DialogHooks::setNextAnswer([&shown](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("differencesDialog"));
        auto* table = d->findChild<QTableWidget*>(QStringLiteral("differencesTable"));
        ASSERT_TRUE(table);
        ASSERT_EQ(table->rowCount(), 1);
        shown = rowOf(table, 0);
        EXPECT_EQ(table->horizontalHeaderItem(1)->text(), QStringLiteral("On the device"));
        EXPECT_NE(table->item(0, 2)->background(), table->item(0, 0)->background())
            << "the new value is highlighted";
        d->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    });
    testsupport::runTask(home()->_handleConfigureDevice());
    EXPECT_EQ(shown, QStringList({"Slot 2 / Channel 1 Set Analog Timeout Value (0\u20134095)", "0", "777"}));
    EXPECT_FALSE(ioBlockSent());

    // Configure: written; the device now holds the value.
    DialogHooks::setNextAnswer(
        [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click(); });
    testsupport::runTask(home()->_handleConfigureDevice());
    EXPECT_TRUE(ioBlockSent());
    EXPECT_TRUE(toasted(QStringLiteral("Configuration sent successfully")));
    EXPECT_EQ(device.ioBlock().mid(90 + 74, 2), QByteArray::fromHex("0309"));

    // Nothing changes any more: Configure says so and writes only when still asked to.
    requests.clear();
    EXPECT_FALSE(DialogHooks::hasPending());
    QString told;
    DialogHooks::setNextAnswer([&told](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("writeAnywayDialog"));
        for (const QLabel* l : d->findChildren<QLabel*>())
            told += l->text() + QLatin1Char('\n');
        d->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    });
    testsupport::runTask(home()->_handleConfigureDevice());
    EXPECT_TRUE(told.contains(QStringLiteral("The device already holds this configuration.")))
        << told.toStdString();
    EXPECT_FALSE(ioBlockSent()) << "written unasked";
    DialogHooks::setNextAnswer(
        [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("writeAnywayButton"))->click(); });
    testsupport::runTask(home()->_handleConfigureDevice());
    EXPECT_TRUE(ioBlockSent());
}

TEST_F(CompareTest, SendOnIoConfigurationShowsEveryChangeBeforeWriting) {
    connectToSim();
    // A stop value changed on IO Configuration: Send shows it and writes nothing without the yes.
    outputSlot().setStopValue(0, 1234);
    IoCfgPage page(*coupler);
    QStringList shown;
    DialogHooks::setNextAnswer([&shown](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("differencesDialog"));
        auto* table = d->findChild<QTableWidget*>(QStringLiteral("differencesTable"));
        ASSERT_TRUE(table);
        for (int r = 0; r < table->rowCount(); ++r)
            shown << rowOf(table, r).join(QStringLiteral(" | "));
        d->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    });
    testsupport::runTask(page.send());
    EXPECT_EQ(shown, QStringList({"Slot 2 / Channel 1 Set Analog Timeout Value (0\u20134095) | 0 | 1234"}));
    EXPECT_FALSE(ioBlockSent());

    DialogHooks::setNextAnswer(
        [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click(); });
    testsupport::runTask(page.send());
    EXPECT_TRUE(ioBlockSent());
    EXPECT_EQ(device.ioBlock().mid(90 + 74, 2), QByteArray::fromHex("04D2"));
}

TEST_F(CompareTest, CompareWithFileShowsATableOrNoDifferences) {
    connectToSim();
    EXPECT_TRUE(menu()->isItemActive(QStringLiteral("compareWithFile")));
    EXPECT_EQ(AppSideMenu::itemLabel(QStringLiteral("compareWithFile")),
              QString::fromUtf8("Compare with File\u2026"));
    QTemporaryDir dir;
    const QString same = dir.filePath("same.tarvek");
    ASSERT_TRUE(saveFile(same, coupler->getSlotsConfigFile()).ok);
    outputSlot().setStopValue(1, 4095);
    const QString changed = dir.filePath("changed.tarvek");
    ASSERT_TRUE(saveFile(changed, coupler->getSlotsConfigFile()).ok);
    outputSlot().setStopValue(1, 0);

    FileDialogs::setNextPath(same);
    QDialog* equal = testsupport::runTask(home()->_handleCompareWithFile());
    ASSERT_TRUE(equal);
    EXPECT_TRUE(equal->findChild<QLabel*>(QStringLiteral("noDifferencesLabel")));
    EXPECT_FALSE(equal->findChild<QTableWidget*>());
    equal->reject();

    FileDialogs::setNextPath(changed);
    QDialog* differs = testsupport::runTask(home()->_handleCompareWithFile());
    ASSERT_TRUE(differs);
    auto* table = differs->findChild<QTableWidget*>(QStringLiteral("differencesTable"));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(rowOf(table, 0),
              QStringList({"Slot 2 / Channel 2 Set Analog Timeout Value (0\u20134095)", "0", "4095"}));
    differs->reject();

    FileDialogs::setNextPath(dir.filePath("absent.tarvek"));
    EXPECT_FALSE(testsupport::runTask(home()->_handleCompareWithFile()));
    EXPECT_FALSE(ioBlockSent()) << "comparing never writes";
}

TEST_F(CompareTest, ImportShowsTheDifferencesAndImportsOnlyWhenAccepted) {
    connectToSim();
    QTemporaryDir dir;
    outputSlot().setStopValue(3, 2000);
    const QString file = dir.filePath("line.tarvek");
    ASSERT_TRUE(saveFile(file, coupler->getSlotsConfigFile()).ok);
    outputSlot().setStopValue(3, 0);

    const auto openDialog = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("importDifferencesDialog") && w->isVisible())
                return qobject_cast<QDialog*>(w);
        return static_cast<QDialog*>(nullptr);
    };
    FileDialogs::setNextPath(file);
    QCoro::Task<void> cancelled = home()->_handleImportConfiguration();
    ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
    QDialog* dialog = openDialog();
    auto* table = dialog->findChild<QTableWidget*>(QStringLiteral("differencesTable"));
    ASSERT_TRUE(table);
    EXPECT_EQ(rowOf(table, 0),
              QStringList({"Slot 2 / Channel 4 Set Analog Timeout Value (0\u20134095)", "0", "2000"}));
    dialog->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    testsupport::runTask(std::move(cancelled));
    EXPECT_EQ(outputSlot().stopValue(3), 0) << "cancelled: nothing imported";

    FileDialogs::setNextPath(file);
    QCoro::Task<void> accepted = home()->_handleImportConfiguration();
    ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
    dialog = openDialog();
    dialog->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    testsupport::runTask(std::move(accepted));
    ASSERT_TRUE(waitUntil([&] { return outputSlot().stopValue(3) == 2000; }));
    EXPECT_TRUE(toasted(QStringLiteral("Configuration imported from file")));
    EXPECT_FALSE(ioBlockSent()) << "importing writes nothing to the device";
}
