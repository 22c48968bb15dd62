// What the window remembers between runs (place and size, reply timeout, address typed by hand,
// dialog folders, recent files), how it copes with a settings file it cannot use, and the
// diagnostic log: About's saved report and one line per device write of a configure.
//
// Every test keeps its settings and logs in a temporary folder: the user's own files are never
// read or written.

#include "AppFixture.h"

#include "common/LogFile.h"
#include "coupler/ConnectSequence.h"
#include "iocheck/IoCheck.h"
#include "sim/SimCoupler.h"
#include "sim/SimServer.h"
#include "ui/firmware/UpdateFirmwarePage.h"
#include "ui/shell/AboutDialog.h"
#include "ui/shell/AppSettings.h"
#include "ui/shell/RecentFiles.h"

#include <QFile>
#include <QHostAddress>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>

using namespace tarvek;
using apptest::AppTest;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// Each test gets a MyApp window on a settings file of its own, and restart() plays the part of the
// next program run. The coupler outlives the window, so a test has to put back by hand any coupler
// value that a new process would start with.
class SettingsTest : public AppTest {
protected:
    // The base class goes first because restart() builds the window on its coupler. The folder is
    // checked before anything is placed in it.
    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(dir.isValid());
        restart();
    }

    QString settingsFile() const { return dir.filePath(QStringLiteral("config/tarvek-configurator.conf")); }
    AppSettings* settings() const { return window->settings(); }

    // Closes the window and opens a new one on the same settings file, as the next run does.
    void restart() {
        // close() delivers a close event, as when the user shuts the window; deleting the window
        // alone would not. The test for null serves callers that have already removed it.
        if (window)
            window->close();
        window.reset();
        // Lets events left over from the old window run out before the new one is built.
        testsupport::spinFor(10);
        window = std::make_unique<MyApp>(*coupler, QStringLiteral("9.8.7"), apptest::shortTimings());
        // Set before the window is shown, so that the saved place and size are at hand when it is
        // positioned.
        window->setSettings(new AppSettings(settingsFile()));
        window->showCentred();
        // Waits for the first scan to end, so that a test does not start in the middle of a
        // discovery. The null check covers the time before the device selection exists.
        ASSERT_TRUE(waitUntil([&] { return selection() && selection()->scansFinished() >= 1; }));
    }

    // A station file written by "Export Configuration" (one TK-101).
    void exportStation(const QString& path) {
        // The slot goes straight into the list instead of through addSlot(), so its index is set
        // here; the first slot has index 1.
        auto slot = CreateSlot::createSlotByCode(QStringLiteral("TK-101"));
        slot->slotCfg.slotIndex = 1;
        coupler->slots.push_back(std::move(slot));
        // Answers the save dialog that the export would otherwise open.
        seams().files.setNextPath(path);
        runTask(home()->_handleExportConfiguration());
        ASSERT_TRUE(QFile::exists(path)) << ToastQueue::history().join(" | ").toStdString();
        // Leaves the coupler empty again, so that a slot seen later can only come from a file that
        // was opened.
        coupler->slots.clear();
    }

    // Looked up on each call, since restart() replaces the window and the field with it.
    QSpinBox* timeoutField() const {
        return selection()->findChild<QSpinBox*>(QStringLiteral("requestTimeoutField"));
    }

    // The window stands where it can be reached: its title bar on the primary screen.
    void expectOnScreen(const char* what) const {
        // A strip 30 high stands for the title bar, and 100 of its width must be on the screen. On
        // a screen starting at 0, a window 1400 wide passes at x = -1300 and fails at -1301.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect titleBar(window->pos(), QSize(window->width(), 30));
        EXPECT_TRUE(window->isVisible()) << what;
        EXPECT_GE(screen.intersected(titleBar).width(), 100) << what;
        // Needed besides the overlap: at y = -10 the strip would still cross the screen over its
        // full width, although its top edge is out of view.
        EXPECT_GE(window->pos().y(), screen.top()) << what;
    }

    // GoogleTest builds a new fixture for each test, so no settings carry over, and the folder is
    // deleted with the fixture.
    QTemporaryDir dir;
};

// Changes each remembered value away from its default, restarts, and compares. A value that was
// not saved would come back as the default and fail.
TEST_F(SettingsTest, SizeTimeoutAddressFoldersAndRecentFilesSurviveARestart) {
    window->resize(MyApp::windowWidth + 100, MyApp::windowHeight + 60);
    window->move(20, 30);
    // The field counts seconds and the coupler milliseconds, so 17 becomes 17000.
    timeoutField()->setValue(17);
    EXPECT_EQ(coupler->requestTimeoutMs, 17000);
    // A manual connect remembers the address even when nobody answers there.
    selection()->ipField()->setText(QStringLiteral("127.0.0.1"));
    // No address is passed, so the one typed in the field is tried.
    runTask(selection()->connectTo(std::nullopt));
    const QString stations = dir.filePath(QStringLiteral("stations"));
    ASSERT_TRUE(QDir().mkpath(stations));
    const QString station = stations + QStringLiteral("/line-a.tarvek");
    exportStation(station);
    // Read back instead of assuming 20, 30, as a window manager may place the window a little
    // differently.
    const QPoint place = window->pos();

    coupler->requestTimeoutMs = Tarvek::defaultRequestTimeoutMs; // a new run starts from the default
    restart();
    EXPECT_EQ(window->size(), QSize(MyApp::windowWidth + 100, MyApp::windowHeight + 60));
    EXPECT_EQ(window->pos(), place);
    EXPECT_EQ(coupler->requestTimeoutMs, 17000);
    EXPECT_EQ(timeoutField()->value(), 17);
    EXPECT_EQ(selection()->ipField()->text(), QStringLiteral("127.0.0.1"));
    // Folders are remembered per dialog, with the dialog's title as the key.
    EXPECT_EQ(settings()->lastFolder(QStringLiteral("Save configuration file")), stations);
    EXPECT_EQ(settings()->recentFiles(AppSettings::stationFiles), QStringList{station});
}

// Puts each bad content in place of the settings file and expects the same outcome: a reachable
// window of the default size, and default values for the rest.
TEST_F(SettingsTest, AnUnusableSettingsFileStartsTheWindowNormallyOnScreen) {
    struct Case {
        const char* name;
        QByteArray content;
    };
    // The garbage needs its length of 19 given: it begins with a zero byte, where a plain string
    // literal would end. The geometry texts have the order x, y, width, height.
    const Case cases[] = {
        {"binary garbage", QByteArray("\x00\xff[[[=\n==\x01\x02geometry", 19)},
        {"far off every screen", "[window]\ngeometry=\"-50000,-50000,1400,800\"\n"},
        {"on a screen that no longer exists", "[window]\ngeometry=\"100000,0,1400,800\"\n"},
        {"title bar above the screen", "[window]\ngeometry=\"0,-400,1400,800\"\n"},
        {"not numbers", "[window]\ngeometry=abc\n[connection]\nreplyTimeoutSeconds=ten\n"},
        {"out of range", "[window]\ngeometry=\"0,0,-5,900000\"\n[connection]\nreplyTimeoutSeconds=999\n"
                         "[ioCheck]\nrate=-3\ntemperatureUnit=K\n"},
    };
    for (const Case& c : cases) {
        // The window goes before the file is written, because closing it may save its own settings
        // over the prepared content.
        window->close();
        window.reset();
        QFile f(settingsFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        coupler->requestTimeoutMs = Tarvek::defaultRequestTimeoutMs;
        // The window is null here, so restart() skips its close and the new window reads exactly
        // the content written above.
        restart();
        expectOnScreen(c.name);
        EXPECT_EQ(window->size(), QSize(MyApp::windowWidth, MyApp::windowHeight)) << c.name;
        EXPECT_EQ(coupler->requestTimeoutMs, Tarvek::defaultRequestTimeoutMs) << c.name;
        // The last case stores a rate of -3. The answer is the 5 passed in as the default, not the
        // nearest allowed value 1.
        EXPECT_EQ(settings()->ioCheckRate(5, 1, 20), 5) << c.name;
        // The unit K from the last case is refused in the same way and gives back the C passed in.
        EXPECT_EQ(settings()->temperatureUnit(QStringLiteral("C")), QStringLiteral("C")) << c.name;
        EXPECT_TRUE(settings()->recentFiles(AppSettings::stationFiles).isEmpty()) << c.name;
    }
}

// Works on plain rectangles without a window, so layouts with two screens can be checked on a
// machine that has one.
TEST(AppSettingsPlace, ASavedFrameIsKeptOnlyWhereItsTitleBarCanBeReached) {
    const QSize minimum(1400, 800);
    const QRect left(0, 0, 1920, 1080);
    const QRect right(1920, 0, 2560, 1440);
    // QRect::center() of the left screen is (959, 539), which puts the centred window at (259,
    // 139).
    const QRect centred(left.center() - QPoint(700, 400), minimum);
    struct Case {
        const char* name;
        QRect saved;
        QList<QRect> screens;
        QRect expected;
    };
    // A saved x of 1870 on a screen 1920 wide leaves 50 pixels in reach, so the place is given up.
    // A frame of 800 x 600 keeps its corner and grows to the minimum. On 1366 x 768, centring
    // would give (-18, -17); (0, 0) is expected instead, which keeps the title bar in reach.
    const Case cases[] = {
        {"on the primary screen", QRect(40, 50, 1500, 900), {left, right}, QRect(40, 50, 1500, 900)},
        {"on the second screen", QRect(2000, 100, 1400, 800), {left, right}, QRect(2000, 100, 1400, 800)},
        {"second screen unplugged", QRect(2000, 100, 1400, 800), {left}, centred},
        {"only 50 pixels of title bar showing", QRect(1870, 100, 1400, 800), {left}, centred},
        {"title bar above the screen", QRect(100, -300, 1400, 800), {left, right}, centred},
        {"smaller than the window may be", QRect(10, 10, 800, 600), {left}, QRect(10, 10, 1400, 800)},
        {"nothing saved", QRect(), {left, right}, centred},
        {"screen smaller than the window", QRect(), {QRect(0, 0, 1366, 768)}, QRect(QPoint(0, 0), minimum)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppSettings::placeOnScreens(c.saved, c.screens, minimum, minimum), c.expected) << c.name;
}

TEST_F(SettingsTest, RecentFilesKeepTheNewestEightAndAGoneFileIsRemovedWithANotice) {
    QStringList paths;
    // Only the names are added, no files are created. After s0 to s9 the list runs from s9 down to
    // s2, and s0 and s1 have dropped out.
    for (int i = 0; i < 10; ++i) {
        paths << dir.filePath(QStringLiteral("s%1.tarvek").arg(i));
        settings()->addRecentFile(AppSettings::stationFiles, paths.last());
    }
    // s5 stood fifth and moves to the front without a second entry, so the length stays eight.
    settings()->addRecentFile(AppSettings::stationFiles, paths[5]); // again: moves to the front
    QStringList expected{paths[5], paths[9], paths[8], paths[7], paths[6], paths[4], paths[3], paths[2]};
    EXPECT_EQ(settings()->recentFiles(AppSettings::stationFiles), expected);

    // The side menu's list: one station file there, one gone.
    const QString there = dir.filePath(QStringLiteral("there.tarvek"));
    // The export also adds its file to the list. It goes to the front and pushes out s2, while s9,
    // the missing file used below, stays in.
    exportStation(there);
    const QString gone = paths[9];
    ASSERT_FALSE(QFile::exists(gone));
    // Asks the menu again on each call, because the list comes and goes with the taps; no list
    // gives no entries.
    const auto entries = [&] {
        QMenu* list = menu()->recentFilesMenu();
        return list ? list->findChildren<QPushButton*>(QStringLiteral("recentFile")) : QList<QPushButton*>();
    };
    // Matches the path property instead of the button's text, and returns null if the path is not
    // listed.
    const auto entry = [&](const QString& path) -> QPushButton* {
        for (QPushButton* b : entries())
            if (b->property("path").toString() == path)
                return b;
        return nullptr;
    };
    menu()->tap(QStringLiteral("openOfflineConfigurationFile"));
    ASSERT_TRUE(menu()->recentFilesMenu());
    EXPECT_EQ(entries().size(), AppSettings::maxRecentFiles);
    ASSERT_TRUE(entry(there));
    EXPECT_FALSE(entry(there)->property("gone").toBool());
    ASSERT_TRUE(entry(gone));
    EXPECT_TRUE(entry(gone)->property("gone").toBool());
    // The tap showed the list of recent files and left no file dialog waiting for an answer.
    ASSERT_FALSE(seams().files.hasPending());

    // The missing file is only noticed on the click. It brings a notice, leaves the list and loads
    // nothing into the coupler.
    entry(gone)->click();
    EXPECT_TRUE(toasted(recentGoneText.arg(gone))) << ToastQueue::history().join(" | ").toStdString();
    EXPECT_FALSE(settings()->recentFiles(AppSettings::stationFiles).contains(gone));
    EXPECT_TRUE(coupler->slots.empty());

    // A file that is there opens without a dialog.
    ASSERT_TRUE(waitUntil([&] { return !menu()->recentFilesMenu(); }));
    menu()->tap(QStringLiteral("openOfflineConfigurationFile"));
    // The second tap opens a new list, so the entry is looked up again instead of keeping the
    // earlier button.
    ASSERT_TRUE(entry(there));
    entry(there)->click();
    // Opening ends through the event loop, hence the wait. The one slot is the TK-101 written by
    // exportStation(), which had emptied the coupler afterwards.
    ASSERT_TRUE(waitUntil([&] { return coupler->slots.size() == 1; }));
    EXPECT_EQ(settings()->recentFiles(AppSettings::stationFiles).first(), there);
}

TEST_F(SettingsTest, TheSavedDiagnosticLogHoldsVersionsAndEveryLogFile) {
    // Each line below has more than 30 characters, so the two together pass the limit of 60 and
    // the second one starts a new file.
    auto log =
        std::make_shared<LogFile>(dir.filePath(QStringLiteral("state/tarvek-configurator.log")), 60, 5);
    ASSERT_TRUE(log->write(QStringLiteral("first line of the older file..........")));
    ASSERT_TRUE(log->write(QStringLiteral("second line, in the newer file........")));
    ASSERT_EQ(log->files().size(), 2);
    AboutDialog about(QStringLiteral("9.8.7"), window.get(), log);
    ASSERT_TRUE(about.findChild<QPushButton*>(QStringLiteral("openLogFolderButton")));
    ASSERT_TRUE(about.findChild<QPushButton*>(QStringLiteral("saveDiagnosticLogButton")));
    const QString report = dir.filePath(QStringLiteral("report.txt"));
    seams().files.setNextPath(report);
    // runTask() returns once the report is saved, so the file can be read right after it.
    runTask(about.saveDiagnosticLog());
    QFile f(report);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << ToastQueue::history().join(" | ").toStdString();
    const QString text = QString::fromUtf8(f.readAll());
    EXPECT_TRUE(
        text.startsWith(QStringLiteral("TARVEK Configurator 9.8.7\nQt ") + QString::fromLatin1(qVersion())))
        << text.toStdString();
    // The report must run from old to new. The check that older is at least 0 matters, since a
    // missing text gives -1 and any hit for the newer one would be greater than that.
    const qsizetype older = text.indexOf(QStringLiteral("first line of the older file"));
    const qsizetype newer = text.indexOf(QStringLiteral("second line, in the newer file"));
    EXPECT_GE(older, 0);
    EXPECT_GT(newer, older);
}

// Counts the writes twice, from the requests the simulated device saw and from the lines in the
// log file, and expects the same number.
TEST_F(SettingsTest, TheLogHoldsOneLineForEachDeviceWriteOfAConfigure) {
    sim::SimCoupler device({QStringLiteral("TK-101"), QStringLiteral("TK-403")});
    device.logToStderr = false;
    QStringList requests;
    QObject::connect(&device, &sim::SimCoupler::lineLogged, [&requests](const QString& l) { requests << l; });
    sim::SimServer server(device);
    // Port 0 lets the system choose a free port, so the coupler can be given the number only after
    // listen().
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    coupler->port = server.port();
    window->pageStack()->resetToHome(); // the device selection takes the port from the coupler
    ASSERT_TRUE(waitUntil([&] { return selection() && selection()->scansFinished() >= 1; }));
    runTask(selection()->connectTo(QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(coupler->isConnected);
    ASSERT_TRUE(waitUntil([&] { return home()->situation() == MyHomePage::Situation::online; }));

    // The log is installed after the connect, and the collected requests are cleared at the same
    // point, so both counts cover the configure alone.
    auto log = std::make_shared<LogFile>(dir.filePath(QStringLiteral("state/tarvek-configurator.log")));
    installLogFile(log);
    requests.clear();
    // The device already holds this configuration: written because the user still asks for it.
    seams().dialogs.setNextAnswer(
        [](QDialog* d) { d->findChild<QPushButton*>(QStringLiteral("writeAnywayButton"))->click(); });
    // The question whether to write anyway comes up inside this call, which is why its answer is
    // queued beforehand.
    runTask(home()->_handleConfigureDevice());
    // Taken out before the checks, so that a failed one cannot leave the log installed for the
    // tests that follow.
    installLogFile(nullptr);
    ASSERT_TRUE(toasted(QStringLiteral("Configuration sent successfully")));

    int writes = 0;
    // Each code is searched as two hex digits between spaces, for example " 0x50 ", so that it
    // does not match inside a longer number.
    for (int code : {0x50, 0x52, 0x54})
        writes += int(requests.filter(QStringLiteral(" 0x%1 ").arg(code, 2, 16, QLatin1Char('0'))).size());
    QStringList lines;
    QFile f(log->path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    for (const QString& l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (l.contains(QStringLiteral("Device write: ")))
            lines << l;
    // Without this lower bound the comparison below would also hold for no writes and no lines.
    EXPECT_GE(writes, 2);
    EXPECT_EQ(lines.size(), writes) << lines.join(QLatin1Char('\n')).toStdString();
    const QString target = QStringLiteral(" to 127.0.0.1:%1: ok").arg(server.port());
    for (const QString& l : lines)
        EXPECT_TRUE(l.contains(target)) << l.toStdString();
}

// Three forces and two releases must give five lines, in the order in which the device was
// written.
TEST(DeviceWriteLog, EveryForceAndReleaseIsOneInfoLine) {
    sim::SimCoupler device({"TK-102", "TK-206", "TK-301", "TK-403", "TK-410", "TK-409", "TK-503"});
    device.logToStderr = false;
    sim::SimServer server(device);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    Tarvek coupler;
    coupler.ip = QStringLiteral("127.0.0.1");
    coupler.port = server.port();
    coupler.statusLimitMs = 500;
    // The sequence must end with the coupler handed over before any output is forced.
    ASSERT_EQ(
        runTask(runConnectSequence(coupler, coupler.ip, coupler.port, std::nullopt, [](const Notice&) {})),
        ConnectOutcome::handedOver);

    QTemporaryDir dir;
    auto log = std::make_shared<LogFile>(dir.filePath(QStringLiteral("t.log")));
    installLogFile(log);
    {
        // The block ends the check before the log is removed and the coupler disconnected.
        iocheck::IoCheck check(coupler);
        // The arguments are slot, channel and value, with slots counted from 1: slot 3 is the
        // TK-301 and slot 7 the TK-503.
        runTask(check.force(3, 3, 0));
        runTask(check.force(7, 2, 1234));
        // The same channel again: this gives a second force line, but later only one release.
        runTask(check.force(7, 2, 4000));
        EXPECT_TRUE(runTask(check.releaseAll()).isEmpty());
    }
    installLogFile(nullptr);
    coupler.disconnect();

    QStringList lines;
    QFile f(log->path());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // "Device write: " is 14 characters long, so the kept part starts at the action and drops
    // whatever the log puts in front.
    for (const QString& l : QString::fromUtf8(f.readAll()).split(QLatin1Char('\n')))
        if (const qsizetype at = l.indexOf(QStringLiteral("Device write: ")); at >= 0)
            lines << l.mid(at + 14);
    const QString to = QStringLiteral(" to 127.0.0.1:%1: ok").arg(server.port());
    ASSERT_EQ(lines.size(), 5) << lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(lines[0], QStringLiteral("force slot 3 channel 3 (coil 10) to 0") + to);
    EXPECT_EQ(lines[1], QStringLiteral("force slot 7 channel 2 (holding register 1) to 1234") + to);
    EXPECT_EQ(lines[2], QStringLiteral("force slot 7 channel 2 (holding register 1) to 4000") + to);
    // Releases run in the reverse order of the forces, slot 7 before slot 3. The value given back
    // is not fixed here, only the text before it and the target after it.
    EXPECT_TRUE(
        lines[3].startsWith(QStringLiteral("release slot 7 channel 2 (holding register 1) back to ")));
    EXPECT_TRUE(lines[4].startsWith(QStringLiteral("release slot 3 channel 3 (coil 10) back to ")));
    for (const QString& l : lines)
        EXPECT_TRUE(l.endsWith(to)) << l.toStdString();
}

TEST(RecentFirmware, ChosenImagesAreListedUnderSelectFile) {
    // The history is shared by the whole process, so notices from earlier tests must not satisfy
    // the check below.
    ToastQueue::history().clear();
    QTemporaryDir dir;
    // A 1000-byte image at version 1.1.0 with the signature.
    QByteArray image(1000, '\0');
    image.replace(512, 3, "TAR");
    image[515] = 1;
    image[516] = 1;
    image.replace(900, 10, "TARVEK_SIG");
    const QString good = dir.filePath(QStringLiteral("fw.bin"));
    QFile f(good);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(image);
    f.close();
    const QString gone = dir.filePath(QStringLiteral("gone.bin"));

    QWidget window; // stands for the main window: it owns the settings and the seams
    auto* settings = new AppSettings(dir.filePath(QStringLiteral("settings.conf")), &window);
    // This plain widget has no seams yet, so seamsOf() makes them, with short waits.
    WindowSeams& seams = apptest::seamsOf(&window);
    Tarvek coupler;
    coupler.isConnected = true; // only the version text is read
    auto* page = new UpdateFirmwarePage(coupler, {}, &window);
    // Added before the good image is chosen, so the expected order of good, then gone shows that
    // the newest comes first.
    settings->addRecentFile(AppSettings::firmwareFiles, gone);
    seams.files.setNextPath(good);
    runTask(page->selectFile());
    ASSERT_TRUE(page->fileSelected());
    EXPECT_EQ(settings->recentFiles(AppSettings::firmwareFiles), (QStringList{good, gone}));

    // isVisible() would also require the window itself to be on the screen, and this one is never
    // shown. isVisibleTo() tells whether the button would appear together with its window.
    const auto entry = [&](const QString& path) -> QPushButton* {
        for (QPushButton* b : page->findChildren<QPushButton*>(QStringLiteral("recentFile")))
            if (b->property("path").toString() == path && b->isVisibleTo(b->window()))
                return b;
        return nullptr;
    };
    auto* select = page->findChild<QPushButton*>(QStringLiteral("selectFileButton"));
    ASSERT_TRUE(select);
    select->click();
    ASSERT_TRUE(entry(gone));
    EXPECT_TRUE(entry(gone)->property("gone").toBool());
    // Clicking the missing image gives the notice and drops it from the list; the last check shows
    // that no file dialog opened in its place.
    entry(gone)->click();
    EXPECT_TRUE(ToastQueue::history().contains(recentGoneText.arg(gone)));
    EXPECT_EQ(settings->recentFiles(AppSettings::firmwareFiles), QStringList{good});
    EXPECT_FALSE(seams.files.hasPending());
}

} // namespace
