// The window and the side menu: title and size, which entries are active in the three situations
// of the home page, the "Update Firmware" rule, and collapsing.

#include "AppFixture.h"
#include "ui/shell/Keyboard.h"

#include "ui/widgets/Assets.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QToolButton>

using namespace tarvek;
using apptest::AppTest;

namespace {

QStringList activeEntries(const AppSideMenu* menu) {
    QStringList out;
    for (const QString& id : AppSideMenu::itemIds())
        if (menu->isItemActive(id))
            out << id;
    return out;
}

class AppShellTest : public AppTest {};

TEST_F(AppShellTest, WindowTitleCarriesTheVersionAndTheSizeNeverShrinksBelow1400x800) {
    EXPECT_EQ(window->windowTitle(), QStringLiteral("TARVEK Configurator v9.8.7"));
    EXPECT_EQ(window->minimumSize(), QSize(1400, 800));
    EXPECT_EQ(window->size(), QSize(1400, 800));
}

TEST_F(AppShellTest, MenuEntriesFollowTheThreeSituations) {
    Tarvek& c = *coupler;
    struct Case {
        const char* name;
        bool connected;
        int slots;
        ContextOptions context;
        MyHomePage::Situation situation;
        QStringList active;
    };
    const QList<Case> cases{
        {"not configured",
         false,
         0,
         ContextOptions::onlineMode,
         MyHomePage::Situation::notConfigured,
         {"createOfflineConfigurationFile", "openOfflineConfigurationFile"}},
        {"online",
         true,
         2,
         ContextOptions::onlineMode,
         MyHomePage::Situation::online,
         {"systemConfig", "ioConfig", "modbusMap", "ioCheck", "exportConfig", "importConfig",
          "compareWithFile", "updateFirmware", "disconnect"}},
        {"online, no modules",
         true,
         0,
         ContextOptions::onlineMode,
         MyHomePage::Situation::online,
         {"systemConfig", "ioConfig", "modbusMap", "ioCheck", "importConfig", "compareWithFile",
          "updateFirmware", "disconnect"}},
        {"offline",
         false,
         2,
         ContextOptions::offlineMode,
         MyHomePage::Situation::offline,
         {"modbusMap", "exportConfig", "compareWithFile", "createOfflineConfigurationFile",
          "openOfflineConfigurationFile", "disconnect"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        c.slots.clear();
        for (int i = 0; i < k.slots; ++i)
            c.addSlot(CreateSlot::createSlotByCode(QStringLiteral("TK-101")));
        c.isConnected = k.connected; // the flag alone: no device is needed to build the menu
        c.context = k.context;
        home()->rebuild();
        EXPECT_EQ(home()->situation(), k.situation);
        EXPECT_EQ(activeEntries(menu()), k.active);
        EXPECT_EQ(home()->floatingButton()->isVisible(), k.slots > 0);
    }
    c.isConnected = false;
}

TEST_F(AppShellTest, InactiveEntriesIgnoreTapsAndFirmwareNeedsAConnectionAtTapTime) {
    menu()->tap(QStringLiteral("systemConfig"));
    EXPECT_EQ(window->pageStack()->depth(), 1);

    // A map without "updateFirmware" still leaves the entry grey while not connected.
    QMap<QString, bool> map = MyHomePage::itemEnabledFor(*coupler);
    map.remove(QStringLiteral("updateFirmware"));
    menu()->setItemEnabled(map);
    EXPECT_FALSE(menu()->isItemActive(QStringLiteral("updateFirmware")));

    // Active when the menu was built, but the connection is gone at the tap.
    coupler->isConnected = true;
    menu()->setItemEnabled(MyHomePage::itemEnabledFor(*coupler));
    ASSERT_TRUE(menu()->isItemActive(QStringLiteral("updateFirmware")));
    coupler->isConnected = false;
    menu()->tap(QStringLiteral("updateFirmware"));
    EXPECT_TRUE(toasted(QStringLiteral("TARVEK Not Connected")));
    EXPECT_EQ(window->pageStack()->depth(), 1);
}

TEST_F(AppShellTest, CollapsingHidesLabelsAndAboutAndReportsTheWidth) {
    auto* toggle = home()->findChild<QToolButton*>(QStringLiteral("menuToggle"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Collapse menu"));
    toggle->click();
    EXPECT_FALSE(menu()->isExpanded());
    EXPECT_EQ(menu()->width(), 50);
    EXPECT_EQ(home()->sideMenuWidth(), 50);
    EXPECT_TRUE(menu()->item(QStringLiteral("disconnect"))->text().isEmpty());
    EXPECT_EQ(menu()->item(QStringLiteral("disconnect"))->toolTip(), QStringLiteral("Disconnect"));
    EXPECT_FALSE(menu()->findChild<QPushButton*>(QStringLiteral("aboutButton"))->isVisible());
    EXPECT_EQ(toggle->toolTip(), QStringLiteral("Expand menu"));
    toggle->click();
    EXPECT_EQ(home()->sideMenuWidth(), 240);
    EXPECT_TRUE(menu()->findChild<QPushButton*>(QStringLiteral("aboutButton"))->isVisible());
}

TEST_F(AppShellTest, LabelsAreWholeUntilTheMenuIsShownThenFitTheMenuOnOneOrTwoLines) {
    const QString longId = QStringLiteral("createOfflineConfigurationFile");
    const QString longLabel = AppSideMenu::itemLabel(longId);
    const auto asOneLine = [](const QString& text) {
        return QString(text).replace(QLatin1Char('\n'), QLatin1Char(' ')).simplified();
    };

    // Built but never shown: nothing measured yet, every label whole.
    AppSideMenu hidden(*coupler, AppSideMenu::Options{});
    EXPECT_EQ(hidden.item(longId)->text(), QStringLiteral("  ") + longLabel);

    // The window's menu is shown: every line of a label fits the expanded menu; a label that is
    // whole (on one line or broken over two) has no tooltip, a shortened one keeps it there; an
    // entry with a shortcut names it in its tooltip in either case.
    const QMap<QString, QString> shortcuts = {
        {QStringLiteral("exportConfig"), QStringLiteral("export")},
        {QStringLiteral("importConfig"), QStringLiteral("openFile")},
        {QStringLiteral("openOfflineConfigurationFile"), QStringLiteral("openFile")}};
    for (const QString& id : AppSideMenu::itemIds()) {
        QPushButton* b = menu()->item(id);
        const QString label = AppSideMenu::itemLabel(id);
        SCOPED_TRACE(id.toStdString());
        const QStringList lines = b->text().split(QLatin1Char('\n'));
        EXPECT_LE(lines.size(), 2);
        for (const QString& line : lines)
            EXPECT_LE(b->fontMetrics().horizontalAdvance(line.trimmed()), AppSideMenu::expandedWidth - 62);
        if (shortcuts.contains(id))
            EXPECT_EQ(b->toolTip(), withShortcut(label, shortcuts.value(id)));
        else if (asOneLine(b->text()) == label)
            EXPECT_TRUE(b->toolTip().isEmpty());
        else
            EXPECT_EQ(b->toolTip(), label);
    }
    EXPECT_TRUE(menu()->item(longId)->text().contains(QLatin1Char('\n')));
    EXPECT_EQ(asOneLine(menu()->item(longId)->text()), longLabel);
    EXPECT_EQ(menu()->item(QStringLiteral("disconnect"))->text(), QStringLiteral("  Disconnect"));

    // Collapsing and expanding again measures anew.
    menu()->toggle();
    menu()->toggle();
    EXPECT_EQ(asOneLine(menu()->item(longId)->text()), longLabel);
}

TEST_F(AppShellTest, TheLogoIsStoredAtItsShownSizeAndAPictureThatIsNoneLoadsAsNothing) {
    const QPixmap shown = loadAsset(logoShownImagePath);
    EXPECT_EQ(shown.size(), logoShownSize);
    auto* logo = selection()->findChild<QLabel*>(QStringLiteral("logo"));
    ASSERT_TRUE(logo);
    EXPECT_EQ(logo->pixmap().size(), logoShownSize);

    // Named as a picture but holding something else (or nothing): no picture, no crash.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const QByteArray& content : {QByteArray("not a picture"), QByteArray()}) {
        const QString path = dir.filePath(QStringLiteral("broken%1.png").arg(content.size()));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        EXPECT_TRUE(loadAsset(path).isNull()) << content.constData();
    }
    EXPECT_TRUE(loadAsset(QStringLiteral("assets/images/no-such-picture.png")).isNull());
}

// Every window has its own seams: answers queued on one window are never taken by a dialog of
// another, and each keeps its own timings.
TEST_F(AppShellTest, TwoWindowsShareNoQueuedAnswersAndNoTimings) {
    auto otherCoupler = apptest::makeTestCoupler();
    // Timings of its own, short as well: a scan of the program's 3 s would outlive this test.
    UiTimings otherTimings = apptest::shortTimings();
    otherTimings.toastMsPerSecond = 7;
    otherTimings.discovery.listenMs = 40;
    otherTimings.blinkIntervalMs = 9;
    MyApp other(*otherCoupler, QStringLiteral("9.8.7"), otherTimings);
    EXPECT_EQ(WindowSeams::timingsFor(home()).toastMsPerSecond, 5);
    EXPECT_EQ(WindowSeams::timingsFor(other.pageStack()->home()).toastMsPerSecond, 7);
    EXPECT_EQ(WindowSeams::timingsFor(other.pageStack()->home()).discovery.listenMs, 40);
    EXPECT_EQ(other.seams().timings.blinkIntervalMs, 9);
    EXPECT_EQ(UiTimings{}.blinkIntervalMs, 300); // the program's own

    seams().dialogs.setNextAnswer(QDialog::Accepted);
    seams().files.setNextPath(QStringLiteral("/nonexistent/chosen.tarvek"));
    EXPECT_FALSE(other.seams().dialogs.hasPending());
    EXPECT_FALSE(other.seams().files.hasPending());

    // A dialog over the other window leaves this window's answer queued.
    auto* elsewhere = new QDialog(&other);
    QCoro::Task<int> shownElsewhere = showModal(elsewhere);
    EXPECT_TRUE(seams().dialogs.hasPending());
    elsewhere->reject();
    EXPECT_EQ(testsupport::runTask(std::move(shownElsewhere)), int(QDialog::Rejected));

    // A dialog over this window takes it.
    auto* here = new QDialog(window.get());
    QCoro::Task<int> shownHere = showModal(here);
    EXPECT_EQ(testsupport::runTask(std::move(shownHere)), int(QDialog::Accepted));
    EXPECT_FALSE(seams().dialogs.hasPending());
    EXPECT_EQ(testsupport::runTask(FileDialogs::openFileName(home(), QStringLiteral("Open"), QString(),
                                                             QStringLiteral("*.tarvek"))),
              QStringLiteral("/nonexistent/chosen.tarvek"));
    EXPECT_FALSE(seams().files.hasPending());
}

} // namespace

// The history of toasts lives as long as the program: it keeps the latest entries only, each with
// its colour.
TEST(ToastHistory, KeepsTheLatestEntriesWithTheirColours) {
    ToastQueue::history().clear();
    const int total = ToastQueue::historyLimit + 10;
    for (int i = 0; i < total; ++i)
        ToastQueue::record(QString::number(i), i % 2 ? QColor(Qt::red) : QColor(Qt::green));
    ASSERT_EQ(ToastQueue::history().size(), ToastQueue::historyLimit);
    ASSERT_EQ(ToastQueue::historyColors().size(), ToastQueue::historyLimit);
    EXPECT_EQ(ToastQueue::history().first(), QStringLiteral("10"));
    EXPECT_EQ(ToastQueue::historyColors().first(), QColor(Qt::green));
    EXPECT_EQ(ToastQueue::history().last(), QString::number(total - 1));
    EXPECT_EQ(ToastQueue::historyColors().last(), QColor(Qt::red));
    ToastQueue::history().clear();
}
