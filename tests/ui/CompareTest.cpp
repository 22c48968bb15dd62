// Differences in the window: "Configure" shows what will change on the device before writing, and
// "Compare with File…" shows the station against a station file.

#include "AppFixture.h"

#include "compare/StationCompare.h"
#include "files/StationFiles.h"
#include "modules/analog_inputs/AnalogInputSlot.h"
#include "modules/analog_outputs/AnalogOutputSlot.h"
#include "sim/SimCoupler.h"
#include "sim/SimServer.h"
#include "ui/compare/DifferencesDialog.h"
#include "ui/io_config/IoCfgPage.h"
#include "ui/shell/FileDialogs.h"

#include <QClipboard>
#include <QHeaderView>
#include <QHostAddress>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QTemporaryDir>

using namespace tarvek;
using apptest::AppTest;
using testsupport::waitUntil;

namespace {

// Drives the comparison dialogs of the window against a simulated coupler, then checks the
// dialog's layout on two stations built in memory. A fixture test first calls connectToSim(),
// which fills the request log, then edits a stop value through outputSlot() so that station and
// device or file differ. It queues a dialog answer or file path, runs the handler to its end and
// looks at the table rows, the toasts and the log. A write counts only when the log holds function
// 0x52, so cancelling, comparing and importing can each be shown to leave the device alone.
class CompareTest : public AppTest {
protected:
    // TK-503 is the second module, so it sits at index 1 of the station's slots and appears as
    // "Slot 2" in the tables. The server keeps using the device, so the device is declared first
    // and destroyed after it.
    sim::SimCoupler device{QStringList{"TK-101", "TK-503"}};
    sim::SimServer server{device};
    QStringList requests;

    // Returns void because the ASSERT macros need it. Port 0 lets the system pick a free port, so
    // server.port() can be read only after listen(). The connection is made after the selection
    // screen has finished a scan.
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
    // Looks through everything logged since requests was last cleared, so after one write it stays
    // true until the next clear().
    bool ioBlockSent() const { return !requests.filter(QStringLiteral(" 0x52 ")).isEmpty(); }
    // Call it only after connectToSim(): at(1) throws when there is no second slot, and the
    // reference cast throws when that slot is not an analog output. The slot is looked up on each
    // call, so no reference goes stale when the station changes.
    AnalogOutputSlot& outputSlot() { return dynamic_cast<AnalogOutputSlot&>(*coupler->slots.at(1)); }
};

// The columns are the setting, the value on the left side and the value on the right side. The row
// must exist with all three cells filled, since item() gives null for an empty cell.
QStringList rowOf(const QTableWidget* t, int row) {
    return {t->item(row, 0)->text(), t->item(row, 1)->text(), t->item(row, 2)->text()};
}

} // namespace

TEST_F(CompareTest, ConfigureShowsTheDifferencesBeforeWriting) {
    connectToSim();
    // Channels count from 0 here and from 1 in the table: index 0 is shown as "Channel 1".
    outputSlot().setStopValue(0, 777); // an edit on screen, not yet on the device

    // Cancel: the differences were shown, nothing is written.
    QStringList shown;
    // The answer is queued before the handler runs, because the dialog opens and is answered
    // inside runTask(). The rows are copied to shown while the dialog is still open.
    seams().dialogs.setNextAnswer([&shown](QDialog* d) {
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
    // If no dialog had opened, shown would still be empty and this check would fail, so it also
    // proves that the answer was used.
    EXPECT_EQ(shown, QStringList({"Slot 2 / Channel 1 Set Analog Timeout Value (0\u20134095)", "0", "777"}));
    EXPECT_FALSE(ioBlockSent());

    // Configure: written; the device now holds the value.
    seams().dialogs.setNextAnswer(
        [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click(); });
    testsupport::runTask(home()->_handleConfigureDevice());
    EXPECT_TRUE(ioBlockSent());
    EXPECT_TRUE(toasted(QStringLiteral("Configuration sent successfully")));
    // The value is stored high byte first: 777 = 3 * 256 + 9, which gives the bytes 03 09.
    EXPECT_EQ(device.ioBlock().mid(90 + 74, 2), QByteArray::fromHex("0309"));

    // Nothing changes any more: Configure says so and writes only when still asked to.
    requests.clear();
    // The log was emptied so that the write just made cannot satisfy the checks below. No answer
    // may be left over either, or the one queued next would not be matched to the right dialog.
    EXPECT_FALSE(seams().dialogs.hasPending());
    QString told;
    // The texts of all labels are gathered, so the check does not depend on which label carries
    // the message.
    seams().dialogs.setNextAnswer([&told](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("writeAnywayDialog"));
        for (const QLabel* l : d->findChildren<QLabel*>())
            told += l->text() + QLatin1Char('\n');
        d->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    });
    testsupport::runTask(home()->_handleConfigureDevice());
    EXPECT_TRUE(told.contains(QStringLiteral("The device already holds this configuration.")))
        << told.toStdString();
    EXPECT_FALSE(ioBlockSent()) << "written unasked";
    // The log needs no clearing here: the check above has just shown that it holds no write.
    seams().dialogs.setNextAnswer(
        [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("writeAnywayButton"))->click(); });
    testsupport::runTask(home()->_handleConfigureDevice());
    EXPECT_TRUE(ioBlockSent());
}

TEST_F(CompareTest, SendOnIoConfigurationShowsEveryChangeBeforeWriting) {
    connectToSim();
    // A stop value changed on IO Configuration: Send shows it and writes nothing without the yes.
    outputSlot().setStopValue(0, 1234);
    IoCfgPage page(*coupler); // a page of its own, outside the window
    // This page has seams of its own, so answers for its dialogs are queued here and not on the
    // window's. The local name hides the fixture's seams().
    WindowSeams& seams = apptest::seamsOf(&page);
    QStringList shown;
    seams.dialogs.setNextAnswer([&shown](QDialog* d) {
        EXPECT_EQ(d->objectName(), QStringLiteral("differencesDialog"));
        auto* table = d->findChild<QTableWidget*>(QStringLiteral("differencesTable"));
        ASSERT_TRUE(table);
        // Every row is collected, so an unexpected extra change would fail the comparison as well.
        for (int r = 0; r < table->rowCount(); ++r)
            shown << rowOf(table, r).join(QStringLiteral(" | "));
        d->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
    });
    testsupport::runTask(page.send());
    EXPECT_EQ(shown, QStringList({"Slot 2 / Channel 1 Set Analog Timeout Value (0\u20134095) | 0 | 1234"}));
    EXPECT_FALSE(ioBlockSent());

    // Cancelling kept the edit on the page's station, so the second send() offers the same change
    // and writes it: 1234 = 4 * 256 + 210, bytes 04 D2.
    seams.dialogs.setNextAnswer(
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
    // The edit exists only to produce the second file. Once it is set back to 0, the station
    // equals the first file and differs from the second in Channel 2 alone.
    outputSlot().setStopValue(1, 4095);
    const QString changed = dir.filePath("changed.tarvek");
    ASSERT_TRUE(saveFile(changed, coupler->getSlotsConfigFile()).ok);
    outputSlot().setStopValue(1, 0);

    seams().files.setNextPath(same);
    // The task ends while the dialog is still open and hands it over, so the test closes it itself
    // with reject(). A null result means that no dialog was shown.
    QDialog* equal = testsupport::runTask(home()->_handleCompareWithFile());
    ASSERT_TRUE(equal);
    EXPECT_TRUE(equal->findChild<QLabel*>(QStringLiteral("noDifferencesLabel")));
    EXPECT_FALSE(equal->findChild<QTableWidget*>());
    equal->reject();

    seams().files.setNextPath(changed);
    QDialog* differs = testsupport::runTask(home()->_handleCompareWithFile());
    ASSERT_TRUE(differs);
    auto* table = differs->findChild<QTableWidget*>(QStringLiteral("differencesTable"));
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rowCount(), 1);
    EXPECT_EQ(rowOf(table, 0),
              QStringList({"Slot 2 / Channel 2 Set Analog Timeout Value (0\u20134095)", "0", "4095"}));
    differs->reject();

    seams().files.setNextPath(dir.filePath("absent.tarvek"));
    EXPECT_FALSE(testsupport::runTask(home()->_handleCompareWithFile()));
    // A file that is no station says so in the words opening it gives, not under its path.
    const QString empty = dir.filePath("empty.tarvek");
    ASSERT_TRUE(saveFile(empty, QString()).ok);
    seams().files.setNextPath(empty);
    EXPECT_FALSE(testsupport::runTask(home()->_handleCompareWithFile()));
    EXPECT_EQ(ToastQueue::history().last(), QStringLiteral("Exception: This file is empty"));
    // Unlike the empty file, this one holds valid JSON, but an object where a list is expected, so
    // it gets a different message.
    const QString object = dir.filePath("object.tarvek");
    ASSERT_TRUE(saveFile(object, QStringLiteral("{}")).ok);
    seams().files.setNextPath(object);
    EXPECT_FALSE(testsupport::runTask(home()->_handleCompareWithFile()));
    EXPECT_EQ(ToastQueue::history().last(),
              QStringLiteral("Exception: This is not a station file: expected a list of slots"));
    EXPECT_FALSE(ioBlockSent()) << "comparing never writes";
}

TEST_F(CompareTest, ImportShowsTheDifferencesAndImportsOnlyWhenAccepted) {
    connectToSim();
    QTemporaryDir dir;
    outputSlot().setStopValue(3, 2000);
    const QString file = dir.filePath("line.tarvek");
    ASSERT_TRUE(saveFile(file, coupler->getSlotsConfigFile()).ok);
    outputSlot().setStopValue(3, 0);

    // Only a visible dialog counts, so one that was closed but still exists is not taken for the
    // next. The cast of nullptr gives both returns the same type, which the lambda's deduced
    // return type needs.
    const auto openDialog = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("importDifferencesDialog") && w->isVisible())
                return qobject_cast<QDialog*>(w);
        return static_cast<QDialog*>(nullptr);
    };
    seams().files.setNextPath(file);
    // This dialog is answered by hand: the task is kept while the event loop shows the dialog. The
    // button must be clicked before runTask(), because the import waits for the answer and would
    // not finish without it.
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

    seams().files.setNextPath(file);
    QCoro::Task<void> accepted = home()->_handleImportConfiguration();
    ASSERT_TRUE(waitUntil([&] { return openDialog() != nullptr; }));
    dialog = openDialog();
    dialog->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
    testsupport::runTask(std::move(accepted));
    ASSERT_TRUE(waitUntil([&] { return outputSlot().stopValue(3) == 2000; }));
    EXPECT_TRUE(toasted(QStringLiteral("Configuration imported from file")));
    EXPECT_FALSE(ioBlockSent()) << "importing writes nothing to the device";
}

// The differences dialog with many and long rows: a change of the enabled channels is one row per
// channel, the columns fit the dialog (nothing hidden to the right, long texts wrap), the dialog
// stays within the screen, and "Copy" puts every row on the clipboard.
TEST(DifferencesDialogLayout, OneRowPerChangeFittedToTheScreenAndCopyable) {
    // a stands for the device and b for the new station. They differ in the enabled inputs, in all
    // eight stop values and in one additional module in b.
    Tarvek a, b;
    for (Tarvek* t : {&a, &b}) {
        t->addSlot(CreateSlot::createSlotByCode(QStringLiteral("TK-403")));
        t->addSlot(CreateSlot::createSlotByCode(QStringLiteral("TK-503")));
    }
    b.addSlot(CreateSlot::createSlotByCode(QStringLiteral("TK-409")));
    auto& inputs = dynamic_cast<AnalogInputSlot&>(*b.slots.at(0));
    const int channels = int(inputs.enabledChannels.size());
    // At least four channels leave two or more rows for switched-off channels, so the first and
    // last of them are different rows.
    ASSERT_GE(channels, 4);
    QList<bool> firstTwo(channels, false);
    firstTwo[0] = firstTwo[1] = true;
    dynamic_cast<AnalogInputSlot&>(*a.slots.at(0)).enabledChannels = QList<bool>(channels, true);
    inputs.enabledChannels = firstTwo;
    for (int ch = 0; ch < 8; ++ch)
        dynamic_cast<AnalogOutputSlot&>(*b.slots.at(1)).setStopValue(ch, 4000 + ch);

    QWidget window;
    window.resize(1400, 800);
    window.show();
    DifferencesDialog dialog({QStringLiteral("Configure: changes to write"), QStringLiteral("On the device"),
                              QStringLiteral("line-a-station-after-the-december-maintenance-of-the-oven-"
                                             "line-with-new-stop-values.tarvek"),
                              QStringLiteral("Configure")},
                             compare::compareStations(a, b), &window);
    dialog.show();
    ASSERT_TRUE(waitUntil([&] { return dialog.isVisible(); }));
    // Delivers pending layout requests now, so that the sizes measured below are the final ones.
    QApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    auto* table = dialog.findChild<QTableWidget*>(QStringLiteral("differencesTable"));
    ASSERT_TRUE(table);

    // Channels 3.. switched off: one row each, then the eight stop values, then the new slot.
    ASSERT_EQ(table->rowCount(), (channels - 2) + 8 + 1);
    EXPECT_EQ(rowOf(table, 0), QStringList({"Slot 1 / Channel 3 Enabled", "Yes", "No"}));
    EXPECT_EQ(rowOf(table, channels - 3)[0], QStringLiteral("Slot 1 / Channel %1 Enabled").arg(channels));
    EXPECT_EQ(rowOf(table, channels - 2),
              QStringList({"Slot 2 / Channel 1 Set Analog Timeout Value (0\u20134095)", "0", "4000"}));

    // Within the screen, every column inside the table's view, each row as high as its wrapped text.
    const QRect screen = window.screen()->availableGeometry();
    EXPECT_LE(dialog.width(), screen.width());
    EXPECT_LE(dialog.height(), screen.height());
    EXPECT_LE(table->horizontalHeader()->length(), table->viewport()->width())
        << "a column reaches past the right edge";
    EXPECT_EQ(table->horizontalScrollBar()->maximum(), 0);
    // The cast is needed because QTableView makes sizeHintForRow() protected while the base class
    // has it public; the virtual call still reaches the table's own version.
    for (int r = 0; r < table->rowCount(); ++r)
        EXPECT_GE(table->rowHeight(r), static_cast<QAbstractItemView*>(table)->sizeHintForRow(r))
            << "row " << r << " is cut";

    // Saves a picture of the dialog to the path in this environment variable; when it is unset or
    // empty, nothing is written.
    if (const QByteArray shot = qgetenv("TARVEK_DIFFERENCES_SHOT"); !shot.isEmpty())
        dialog.grab().save(QString::fromLocal8Bit(shot));

    // The whole text, every row, goes to the clipboard.
    QGuiApplication::clipboard()->clear();
    dialog.findChild<QPushButton*>(QStringLiteral("copyButton"))->click();
    const QString copied = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith(QStringLiteral("Configure: changes to write\nSetting\tOn the device\t")))
        << copied.toStdString();
    for (int r = 0; r < table->rowCount(); ++r)
        EXPECT_TRUE(copied.contains(rowOf(table, r).join(QLatin1Char('\t')))) << "row " << r << " not copied";
}
