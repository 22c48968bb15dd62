// Checkout mode of the I/O Check screen against the simulated coupler: an I/O list refused with
// its line and then imported, tags on the rows, a checkout started, an input passing by itself
// when the simulator toggles it, outputs forced and answered (the one forced before released
// first), a manual Skip, the filter, the report, resuming from the file after the screen was
// closed (and refusing a coupler with other modules), and a failed write shown until dismissed.
// The Modbus map screen: the Tag column and "Export Map with Tags".
// With TARVEK_CHECKOUT_SHOT=DIR it also saves checkout-mode.png and the report's first page
// (checkout-report.png, rendered with pdftoppm) into DIR, and the map with tags
// (modbus-map-tags.png).

#include "AppFixture.h"

#include "checkout/CheckoutFile.h"
#include "ui/checkout/CheckoutDialogs.h"
#include "ui/checkout/CheckoutPanel.h"
#include "ui/checkout/IoTags.h"
#include "ui/iocheck/IoCheckPage.h"
#include "ui/modbus_map/DescriptorTable.h"
#include "ui/modbus_map/MbMapPage.h"
#include "ui/shell/AppSettings.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/Toast.h"

#include "ScreensFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tarvek;
using apptest::seamsOf;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

const QStringList station{"TK-101", "TK-201", "TK-401"};

void writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The text of every label of the dialog, then the answer.
DialogHooks::Answer readAndClose(QString* text, int result = QDialog::Accepted) {
    return [text, result](QDialog* d) {
        for (QLabel* l : d->findChildren<QLabel*>())
            *text += l->text() + QLatin1Char('\n');
        d->done(result);
    };
}

template <typename T = QLabel> T* child(const QWidget* page, const QString& name) {
    T* w = page->findChild<T*>(name);
    EXPECT_TRUE(w) << name.toStdString();
    return w;
}

// The index of a point among the I/O check's points.
size_t pointIndex(IoCheckPage& page, int slot, int channel, bool output) {
    const auto& points = page.check().points().points;
    for (size_t k = 0; k < points.size(); ++k)
        if (points[k].slot == slot && points[k].channel == channel && points[k].isOutput() == output)
            return k;
    ADD_FAILURE() << "no point " << slot << "." << channel;
    return 0;
}

checkout::PointState stateOf(CheckoutPanel& panel, const QString& tag) {
    const int i = panel.session()->checkout().indexOf(tag);
    EXPECT_GE(i, 0) << tag.toStdString();
    return i < 0 ? checkout::PointState::unchecked : panel.session()->checkout().points[size_t(i)].state;
}

} // namespace

TEST(CheckoutPage, ImportsStartsChecksReportsAndResumes) {
    screens_test::SimStationFixture s(station);
    s.connect();
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("day1"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString file = folder + QStringLiteral("/checkout.json");
    s.device.pinInput(1, 1, 0);
    s.device.pinInput(1, 2, 0);
    s.device.pinInput(1, 3, 0);
    s.device.pinInput(3, 1, 1000); // an analog input that does not move

    auto* page = new IoCheckPage(s.coupler);
    seamsOf(page); // short waits (notices) from the start
    page->resize(1400, 1000);
    page->show();
    CheckoutPanel* panel = page->checkoutPanel();
    ASSERT_TRUE(panel);
    ASSERT_TRUE(waitUntil([&] { return page->snapshotsShown() >= 1; }));

    // A list naming a slot the station lacks: refused with its line, nothing imported.
    const QString bad = dir.filePath(QStringLiteral("bad.csv"));
    writeFile(bad, "tag;description;slot;channel\nDI-1;Start button;1;1\nDI-9;Nowhere;9;1\n");
    QString told;
    seamsOf(page).files.setNextPath(bad);
    seamsOf(page).dialogs.setNextAnswer(readAndClose(&told));
    EXPECT_FALSE(runTask(panel->importIoList()));
    EXPECT_TRUE(told.contains(IoTags::refusedTitle())) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Line 3"))) << told.toStdString();
    EXPECT_EQ(IoTags::of(page)->listFor(s.coupler), nullptr);
    EXPECT_FALSE(child(page, QStringLiteral("pointTag_1_In_1"))->isVisible());

    const QString good = dir.filePath(QStringLiteral("io.csv"));
    writeFile(good, "Tag,Description,Slot,Channel,Normal\n"
                    "DI-1,Start button,1,1,open\n"
                    "AI-1,Level,3,1,\n"
                    "DI-2,Spare input,1,2,\n"
                    "DI-3,Door switch,1,3,\n"
                    "DO-1,Pump,2,1,\n"
                    "DO-2,Valve,2,2,\n");
    seamsOf(page).files.setNextPath(good);
    ASSERT_TRUE(runTask(panel->importIoList()));
    QLabel* tag = child(page, QStringLiteral("pointTag_1_In_1"));
    EXPECT_EQ(tag->text(), QStringLiteral("DI-1"));
    EXPECT_TRUE(tag->isVisible());
    EXPECT_EQ(child(page, QStringLiteral("pointTag_2_Out_1"))->text(), QStringLiteral("DO-1"));
    EXPECT_TRUE(child<QComboBox>(page, QStringLiteral("trendChoice"))
                    ->itemText(0)
                    .startsWith(QStringLiteral("AI-1 · ")));

    // A new checkout made from the station file: its file, the person's name asked once.
    const QString stationFile = dir.filePath(QStringLiteral("station.tarvek"));
    const QByteArray stationBytes = s.coupler.getSlotsConfigFile().toUtf8();
    writeFile(stationFile, stationBytes);
    seamsOf(page).files.setNextPath(file);
    seamsOf(page).dialogs.setNextAnswer([stationFile](QDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("personEdit"))->setText(QStringLiteral("Ada Lovelace"));
        d->findChild<QLineEdit*>(QStringLiteral("plantEdit"))->setText(QStringLiteral("Water works"));
        d->findChild<QLineEdit*>(QStringLiteral("stationFileEdit"))->setText(stationFile);
        d->findChild<QPushButton*>(QStringLiteral("startButton"))->click();
    });
    ASSERT_TRUE(runTask(panel->startCheckout()));
    ASSERT_TRUE(panel->inCheckout());
    EXPECT_TRUE(QFile::exists(file));
    EXPECT_EQ(panel->session()->checkout().stationSha256, checkout::sha256Hex(stationBytes));
    EXPECT_EQ(child(page, QStringLiteral("checkoutProgress"))->text(), panel->progressText());
    EXPECT_EQ(panel->progressText(), panel->session()->checkout().progress().text()) << "the core's words";
    EXPECT_TRUE(panel->progressText().startsWith(QStringLiteral("0 of 6 checked")))
        << panel->progressText().toStdString();
    EXPECT_EQ(child(page, QStringLiteral("pointState_1_In_1"))->text(), QStringLiteral("unchecked"));

    // The technician toggles the sensor: it passes by itself, recorded at once.
    const int di1 = panel->session()->checkout().indexOf(QStringLiteral("DI-1"));
    ASSERT_TRUE(
        waitUntil([&] { return !panel->session()->checkout().points[size_t(di1)].observations.empty(); }));
    s.device.pinInput(1, 1, 1);
    ASSERT_TRUE(
        waitUntil([&] { return stateOf(*panel, QStringLiteral("DI-1")) == checkout::PointState::passed; }));
    EXPECT_EQ(child(page, QStringLiteral("pointState_1_In_1"))->text(), QStringLiteral("passed"));
    EXPECT_EQ(checkout::readCheckoutFile(file).points[size_t(di1)].state, checkout::PointState::passed);

    // An output forced and seen at the field; the coupler holds the forced value.
    seamsOf(page).dialogs.setNextAnswer(QDialog::Accepted); // the force confirmation
    page->requestForce(2, 1, 1);
    ASSERT_TRUE(waitUntil([&] { return s.device.registerMap().coil(0); }));
    auto* prompt = child<QWidget>(page, QStringLiteral("outputPrompt"));
    ASSERT_TRUE(waitUntil([&] { return prompt->isVisible(); }));
    EXPECT_TRUE(child(page, QStringLiteral("outputQuestion"))->text().contains(QStringLiteral("DO-1")));
    child<QLineEdit>(page, QStringLiteral("outputNote"))->setText(QStringLiteral("pump runs"));
    child<QPushButton>(page, QStringLiteral("seenPassButton"))->click();
    EXPECT_EQ(stateOf(*panel, QStringLiteral("DO-1")), checkout::PointState::passed);
    EXPECT_FALSE(prompt->isVisible());

    // The next output: the first is released before it is forced; this one is not seen.
    page->requestForce(2, 2, 1);
    ASSERT_TRUE(waitUntil([&] { return s.device.registerMap().coil(1); }));
    EXPECT_FALSE(s.device.registerMap().coil(0));
    EXPECT_EQ(page->check().forces().size(), 1u);
    ASSERT_TRUE(waitUntil([&] { return prompt->isVisible(); }));
    const QByteArray shots = qgetenv("TARVEK_CHECKOUT_SHOT");
    if (!shots.isEmpty()) {
        page->resize(1400, 800);
        const int shown = page->snapshotsShown();
        waitUntil([&] {
            return page->snapshotsShown() >= shown + 10 && ToastQueue::of(page)->currentText().isEmpty();
        });
        page->grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/checkout-mode.png"));
    }
    child<QPushButton>(page, QStringLiteral("seenFailButton"))->click();
    EXPECT_EQ(stateOf(*panel, QStringLiteral("DO-2")), checkout::PointState::failed);

    // Held: the next force leaves the forced output as it is.
    child<QCheckBox>(page, QStringLiteral("holdOutputsBox"))->setChecked(true);
    page->requestForce(2, 3, 1);
    ASSERT_TRUE(waitUntil([&] { return s.device.registerMap().coil(2); }));
    EXPECT_TRUE(s.device.registerMap().coil(1));
    EXPECT_EQ(page->check().forces().size(), 2u);

    // A manual Skip with a note.
    seamsOf(page).dialogs.setNextAnswer([](QDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("noteEdit"))->setText(QStringLiteral("no sensor fitted"));
        d->done(CheckoutMarkDialog::skipResult);
    });
    runTask(panel->markPoint(pointIndex(*page, 1, 2, false)));
    EXPECT_EQ(stateOf(*panel, QStringLiteral("DI-2")), checkout::PointState::skipped);

    const checkout::Checkout written = checkout::readCheckoutFile(file);
    EXPECT_EQ(written.person, QStringLiteral("Ada Lovelace"));
    EXPECT_EQ(checkout::checkoutToJson(written), checkout::checkoutToJson(panel->session()->checkout()))
        << "every change is in the file";
    const auto& do1 = written.points[size_t(written.indexOf(QStringLiteral("DO-1")))];
    EXPECT_EQ(do1.note, QStringLiteral("pump runs"));
    EXPECT_TRUE(
        std::any_of(do1.observations.begin(), do1.observations.end(),
                    [](const checkout::Observation& o) { return o.event == QStringLiteral("released"); }))
        << do1.evidence().toStdString();
    const QString progress = panel->progressText();
    EXPECT_TRUE(progress.startsWith(QStringLiteral("4 of 6 checked"))) << progress.toStdString();

    // Unchecked only: the checked rows and the untagged ones go.
    child<QCheckBox>(page, QStringLiteral("uncheckedOnlyBox"))->setChecked(true);
    EXPECT_FALSE(child(page, QStringLiteral("pointTag_1_In_1"))->isVisible());
    EXPECT_FALSE(child(page, QStringLiteral("pointTag_1_In_4"))->isVisible());
    EXPECT_TRUE(child(page, QStringLiteral("pointTag_1_In_3"))->isVisible());
    child<QCheckBox>(page, QStringLiteral("uncheckedOnlyBox"))->setChecked(false);
    EXPECT_TRUE(child(page, QStringLiteral("pointTag_1_In_1"))->isVisible());

    // The report, through the core's writer chosen by the file's ending.
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    seamsOf(page).files.setNextPath(pdf);
    ASSERT_TRUE(runTask(panel->exportReport()));
    QFile report(pdf);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_TRUE(report.read(5).startsWith("%PDF"));

    if (!shots.isEmpty()) {
        const QString out = QString::fromLocal8Bit(shots);
        QProcess::execute(QStringLiteral("pdftoppm"),
                          {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("110"),
                           QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                           QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                           out + QStringLiteral("/checkout-report")});
    }

    // Closed and opened again: the checkout goes on from its file, the name is not asked again.
    delete page;
    ASSERT_TRUE(waitUntil([&] { return !s.device.registerMap().coil(1) && !s.device.registerMap().coil(2); }))
        << "released on leaving";
    page = new IoCheckPage(s.coupler);
    seamsOf(page);
    page->resize(1400, 1000);
    page->show();
    panel = page->checkoutPanel();
    seamsOf(page).files.setNextPath(file);
    ASSERT_TRUE(runTask(panel->resumeCheckout()));
    EXPECT_FALSE(seamsOf(page).dialogs.hasPending());
    EXPECT_EQ(panel->progressText(), progress);
    EXPECT_EQ(child(page, QStringLiteral("pointState_2_Out_2"))->text(), QStringLiteral("failed"));
    EXPECT_EQ(child(page, QStringLiteral("pointTag_1_In_3"))->text(), QStringLiteral("DI-3"));

    // A force that ends with the connection is not recorded as released: nothing was written.
    page->link().firstPauseMs = 20;
    page->requestForce(2, 1, 1); // confirmed once for this connection already
    ASSERT_TRUE(waitUntil([&] { return s.device.registerMap().coil(0); }));
    ASSERT_TRUE(waitUntil([&] { return !page->check().forces().empty(); }));
    s.server.closeConnections();
    ASSERT_TRUE(waitUntil([&] { return page->check().forces().empty(); }));
    const auto& again =
        panel->session()->checkout().points[size_t(panel->session()->checkout().indexOf("DO-1"))];
    ASSERT_FALSE(again.observations.empty());
    EXPECT_EQ(again.observations.back().event, QStringLiteral("forced")) << again.evidence().toStdString();
    ASSERT_TRUE(
        waitUntil([&] { return page->linkStatus().startsWith(QStringLiteral("Reconnected after ")); }));

    // A write that fails is shown and stays until dismissed; the change is kept in the window.
    ASSERT_TRUE(QDir(folder).removeRecursively());
    seamsOf(page).dialogs.setNextAnswer([](QDialog* d) { d->done(CheckoutMarkDialog::passResult); });
    runTask(panel->markPoint(pointIndex(*page, 1, 3, false)));
    EXPECT_EQ(stateOf(*panel, QStringLiteral("DI-3")), checkout::PointState::passed);
    auto* bar = child<QWidget>(page, QStringLiteral("saveErrorBar"));
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(panel->saveErrorText().isEmpty());
    child<QPushButton>(page, QStringLiteral("dismissErrorButton"))->click();
    EXPECT_FALSE(bar->isVisible());
    ASSERT_TRUE(QDir().mkpath(folder));
    EXPECT_EQ(panel->session()->save(), std::nullopt);
    EXPECT_EQ(checkout::checkoutToJson(checkout::readCheckoutFile(file)),
              checkout::checkoutToJson(panel->session()->checkout()));

    // Closed while its file still cannot be written: the checkout is kept beside the window's
    // settings, not lost.
    {
        QWidget window;
        AppSettings settings(dir.filePath(QStringLiteral("config/tarvek-configurator.conf")), &window);
        page->setParent(&window);
        QFile saved(file);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        const QByteArray savedBytes = saved.readAll();
        saved.close();
        ASSERT_TRUE(QDir(folder).removeRecursively());
        // The page is in the window now: so is its mark dialog.
        seamsOf(&window).dialogs.setNextAnswer([](QDialog* d) { d->done(CheckoutMarkDialog::skipResult); });
        runTask(panel->markPoint(pointIndex(*page, 1, 2, false)));
        ASSERT_TRUE(panel->session()->saveError().has_value());
        const auto kept = checkout::checkoutToJson(panel->session()->checkout());
        delete page;
        const QDir rescued(dir.filePath(QStringLiteral("config/rescued-checkouts")));
        const QStringList files = rescued.entryList(QDir::Files);
        ASSERT_EQ(files.size(), 1) << files.join(' ').toStdString();
        EXPECT_EQ(checkout::checkoutToJson(checkout::readCheckoutFile(rescued.filePath(files[0]))), kept);
        ASSERT_TRUE(QDir().mkpath(folder));
        writeFile(file, savedBytes);
    }

    // Another station: resuming is refused with the differences.
    screens_test::SimStationFixture other({"TK-101", "TK-201"});
    other.connect();
    auto* elsewhere = new IoCheckPage(other.coupler);
    elsewhere->show();
    told.clear();
    seamsOf(elsewhere).files.setNextPath(file);
    seamsOf(elsewhere).dialogs.setNextAnswer(readAndClose(&told));
    EXPECT_FALSE(runTask(elsewhere->checkoutPanel()->resumeCheckout()));
    EXPECT_FALSE(elsewhere->checkoutPanel()->inCheckout());
    EXPECT_TRUE(told.contains(CheckoutPanel::resumeRefusedTitle())) << told.toStdString();
    EXPECT_TRUE(told.contains(QStringLiteral("Slot 3"))) << told.toStdString();

    // Nor is a checkout started there from the first station's file.
    const QString otherList = dir.filePath(QStringLiteral("other.csv"));
    writeFile(otherList, "tag,description,slot,channel\nDI-1,Start button,1,1\n");
    const QString notMade = dir.filePath(QStringLiteral("other.json"));
    seamsOf(elsewhere).files.setNextPath(otherList);
    seamsOf(elsewhere).files.setNextPath(notMade);
    seamsOf(elsewhere).dialogs.setNextAnswer([stationFile](QDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("personEdit"))->setText(QStringLiteral("Ada Lovelace"));
        d->findChild<QLineEdit*>(QStringLiteral("stationFileEdit"))->setText(stationFile);
        d->accept();
    });
    EXPECT_FALSE(runTask(elsewhere->checkoutPanel()->startCheckout()));
    EXPECT_FALSE(elsewhere->checkoutPanel()->inCheckout());
    EXPECT_TRUE(seamsOf(elsewhere).files.hasPending()) << "no checkout file was asked for";
    EXPECT_FALSE(QFile::exists(notMade));
    seamsOf(elsewhere).files.clear();

    // A file of a newer format is refused by name.
    QFile newer(file);
    ASSERT_TRUE(newer.open(QIODevice::ReadOnly));
    QByteArray bytes = newer.readAll();
    newer.close();
    bytes.replace("\"version\": 1", "\"version\": 2");
    writeFile(file, bytes);
    told.clear();
    seamsOf(elsewhere).files.setNextPath(file);
    seamsOf(elsewhere).dialogs.setNextAnswer(readAndClose(&told));
    EXPECT_FALSE(runTask(elsewhere->checkoutPanel()->resumeCheckout()));
    EXPECT_TRUE(told.contains(QStringLiteral("newer version"))) << told.toStdString();
    delete elsewhere;
}

TEST(CheckoutPage, ModbusMapShowsAndExportsTags) {
    screens_test::SimStationFixture s(station);
    s.connect();
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("io.csv"));
    writeFile(list, "tag,description,slot,channel\nDI-1,Start button,1,1\nAI-2,Level,3,2\n");
    MbMapPage page(s.coupler);
    page.show();

    // Without a list there is nothing to export.
    EXPECT_FALSE(runTask(page.exportMapWithTags()));
    seamsOf(&page).files.setNextPath(list);
    ASSERT_TRUE(runTask(page.importIoList()));
    const auto tagColumn = [&](const QString& badge, int row) {
        for (QWidget* panel : page.findChildren<QWidget*>(QStringLiteral("mapPanel")))
            if (panel->property("badge").toString() == badge)
                for (DescriptorTable* t : panel->findChildren<DescriptorTable*>())
                    if (t->columnTitles().contains(QStringLiteral("Tag")) && t->rowCount() > row)
                        return t->row(row).last();
        return QStringLiteral("(no tag column)");
    };
    EXPECT_EQ(tagColumn(QStringLiteral("1"), 0), QStringLiteral("DI-1"));
    EXPECT_EQ(tagColumn(QStringLiteral("1"), 1), QString());
    EXPECT_EQ(tagColumn(QStringLiteral("3"), 1), QStringLiteral("AI-2"));
    if (const QByteArray shots = qgetenv("TARVEK_CHECKOUT_SHOT"); !shots.isEmpty()) {
        page.resize(1400, 800);
        testsupport::spinFor(100);
        page.grab().save(QString::fromLocal8Bit(shots) + QStringLiteral("/modbus-map-tags.png"));
    }

    const QString csv = dir.filePath(QStringLiteral("map.csv"));
    seamsOf(&page).files.setNextPath(csv);
    ASSERT_TRUE(runTask(page.exportMapWithTags()));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("TAG"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("DI-1,Start button"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("AI-2,Level"))) << text.toStdString();
}

// In the window: the list imported on I/O Check is the one the Modbus map screen shows.
class CheckoutWindowTest : public apptest::AppTest {
protected:
    void TearDown() override {
        AppTest::TearDown(); // the window goes before its coupler's device
        server.reset();
        device.reset();
    }
    std::unique_ptr<sim::SimCoupler> device;
    std::unique_ptr<sim::SimServer> server;
};

TEST_F(CheckoutWindowTest, TagsImportedOnIoCheckShowOnTheMap) {
    device = std::make_unique<sim::SimCoupler>(station);
    device->logToStderr = false;
    server = std::make_unique<sim::SimServer>(*device);
    ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0));
    coupler->port = server->port();
    window->pageStack()->resetToHome();
    ASSERT_TRUE(waitUntil([&] { return selection() && selection()->scansFinished() >= 1; }));
    runTask(selection()->connectTo(QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(coupler->isConnected);
    ASSERT_TRUE(waitUntil([&] { return home()->situation() == MyHomePage::Situation::online; }));
    QTemporaryDir dir;
    const QString list = dir.filePath(QStringLiteral("io.csv"));
    writeFile(list, "tag,description,slot,channel\nDO-3,Fan,2,3\n");

    menu()->tap(QStringLiteral("ioCheck"));
    auto* check = qobject_cast<IoCheckPage*>(window->pageStack()->top());
    ASSERT_TRUE(check);
    seams().files.setNextPath(list);
    ASSERT_TRUE(runTask(check->checkoutPanel()->importIoList()));
    window->pageStack()->popToHome();

    menu()->tap(QStringLiteral("modbusMap"));
    auto* map = qobject_cast<MbMapPage*>(window->pageStack()->top());
    ASSERT_TRUE(map);
    ASSERT_TRUE(waitUntil([&] {
        for (DescriptorTable* t : map->findChildren<DescriptorTable*>())
            if (t->columnTitles().contains(QStringLiteral("Tag")) && t->rowCount() > 2 &&
                t->row(2).last() == "DO-3")
                return true;
        return false;
    }));
    window->pageStack()->popToHome();
}
