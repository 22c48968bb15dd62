// Every screen at the window sizes people use (1400 x 800, 1920 x 1080, 2560 x 1440) and after
// resizing between them: every visible button lies wholly inside the window, or inside the
// content of the scroll area that holds it (reachable by scrolling) with that scroll area itself
// wholly visible. Plus the size rules that went wrong before: the device list inside its box, the
// text scale following the window, Save/Cancel in view, the I/O pairs 32 apart.

#include "AppFixture.h"

#include "ui/firmware/UpdateFirmwarePage.h"
#include "ui/io_config/IoCfgPage.h"
#include "ui/modbus_map/MbMapPage.h"
#include "ui/shell/Language.h"
#include "ui/shell/Theme.h"
#include "ui/system_config/CouplerCfgPage.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QWheelEvent>

using namespace tarvek;
using apptest::AppTest;
using testsupport::waitUntil;

namespace {

// The checks run in the language TARVEK_LANGUAGE names (ctest runs them in English and, as
// ui_window_layout_test_de, in German, whose words are longer).
class LanguageEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        const QString language = qEnvironmentVariable("TARVEK_LANGUAGE");
        if (!language.isEmpty()) {
            ASSERT_TRUE(installLanguage(language)) << "no catalogue for " << language.toStdString();
        }
    }
};
const auto* const languageEnvironment = ::testing::AddGlobalTestEnvironment(new LanguageEnvironment);

const QList<QSize> sizes{{1400, 800}, {1920, 1080}, {2560, 1440}, {1400, 800}, {2560, 1440}, {1920, 1080}};

// Why `w` cannot be seen or reached in `top`, or "" when it can. Walks up from the widget: at every
// step its rectangle must lie inside its parent; a scroll area's viewport is skipped (the content
// scrolls), and the walk goes on with the scroll area's own rectangle.
QString unreachable(QWidget* w, QWidget* top) {
    QRect r(QPoint(0, 0), w->size());
    QWidget* cur = w;
    while (cur != top) {
        QWidget* parent = cur->parentWidget();
        if (!parent)
            return QStringLiteral("outside the window");
        r.translate(cur->pos());
        auto* area = qobject_cast<QAbstractScrollArea*>(parent->parentWidget());
        if (area && area->viewport() == parent) {
            r = QRect(QPoint(0, 0), area->size());
            cur = area;
            continue;
        }
        if (!QRect(QPoint(0, 0), parent->size()).contains(r))
            return QStringLiteral("(%1,%2 %3x%4) sticks out of %5 %6 (%7x%8)")
                .arg(r.x())
                .arg(r.y())
                .arg(r.width())
                .arg(r.height())
                .arg(QString::fromLatin1(parent->metaObject()->className()), parent->objectName())
                .arg(parent->width())
                .arg(parent->height());
        cur = parent;
    }
    return QString();
}

QString name(const QWidget* w) {
    const auto* b = qobject_cast<const QAbstractButton*>(w);
    return QStringLiteral("%1 \"%2\" %3")
        .arg(QString::fromLatin1(w->metaObject()->className()), b ? b->text() : QString(), w->objectName());
}

class WindowLayoutTest : public AppTest {
protected:
    void resizeTo(QSize size) {
        window->setMinimumSize(0, 0);
        window->resize(size);
        testsupport::spinFor(60);
    }

    // Every visible button of the window (and of the page on top) is reachable.
    void expectAllButtonsReachable(const QString& screen) {
        int seen = 0;
        for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
            if (!b->isVisible() || b->width() <= 0 || b->height() <= 0)
                continue;
            ++seen;
            QString why = unreachable(b, window.get());
            // A text button narrower than its text (and icon) shows it cut.
            if (why.isEmpty() && qobject_cast<QPushButton*>(b) && !b->text().isEmpty() &&
                b->width() < b->minimumSizeHint().width())
                why = QStringLiteral("text cut: %1 wide, needs %2")
                          .arg(b->width())
                          .arg(b->minimumSizeHint().width());
            EXPECT_TRUE(why.isEmpty())
                << screen.toStdString() << " at " << window->width() << "x" << window->height() << ": "
                << name(b).toStdString() << " " << why.toStdString();
        }
        EXPECT_GT(seen, 0) << screen.toStdString();
    }

    void throughAllSizes(const QString& screen, const std::function<void()>& alsoCheck = {}) {
        for (const QSize& s : sizes) {
            resizeTo(s);
            expectAllButtonsReachable(screen);
            if (alsoCheck)
                alsoCheck();
        }
    }

    static DeviceInfo device(const QString& ip, const QByteArray& alias, int status) {
        DeviceInfo d;
        d.ip = ip;
        d.alias = alias + QByteArray(1, '\0');
        d.mac = QByteArray::fromHex("02545600000a");
        d.verMajor = 1;
        d.verMinor = 4;
        d.verPatch = 2;
        d.status = status;
        return d;
    }

    void offlineStation(std::initializer_list<const char*> codes) {
        Tarvek& c = *coupler;
        for (const char* code : codes)
            c.addSlot(CreateSlot::createSlotByCode(QString::fromLatin1(code)));
        c.updateMbSlotsDescriptors();
        c.context = ContextOptions::offlineMode;
        home()->rebuild();
        testsupport::spinFor(30);
    }

    template <typename Page> Page* push(Page* page) {
        pushPage(home(), page);
        testsupport::spinFor(60);
        return page;
    }
};

TEST_F(WindowLayoutTest, DeviceSelectionWithLongAliasesAtEverySize) {
    ASSERT_TRUE(selection());
    DiscoveryResult found;
    found.emplace(
        0, device(QStringLiteral("198.18.0.110"), "A_TWENTY_ONE_CHARS_XY", 1)); // Awaiting Configuration
    found.emplace(1, device(QStringLiteral("198.18.0.9"), "LINE-A", 2));
    found.emplace(2, device(QStringLiteral("198.18.0.10"), "OVEN_B_LONG_NAME_HERE", 1));
    selection()->showDevices(found);
    testsupport::spinFor(30);

    // Address order, numeric: .9 before .10 before .110 whatever order the replies came in.
    ASSERT_EQ(selection()->devices().size(), 3u);
    EXPECT_EQ(selection()->devices().at(0).ip, QStringLiteral("198.18.0.9"));
    EXPECT_EQ(selection()->devices().at(1).ip, QStringLiteral("198.18.0.10"));
    EXPECT_EQ(selection()->devices().at(2).ip, QStringLiteral("198.18.0.110"));

    throughAllSizes(QStringLiteral("device selection"), [&] {
        // The text scale follows the window every time (width / 1400 within 0.8 to 1.5).
        EXPECT_DOUBLE_EQ(selection()->textScale(), std::clamp(window->width() / 1400.0, 0.8, 1.5));
        auto* list = selection()->findChild<QFrame*>(QStringLiteral("deviceListBox"));
        auto* box = selection()->findChild<QFrame*>(QStringLiteral("selectionBox"));
        ASSERT_TRUE(list && box);
        EXPECT_TRUE(box->rect().contains(QRect(list->mapTo(box, QPoint(0, 0)), list->size())))
            << "the device list stays inside its box at " << window->width();
        // Every card keeps its factory reset button inside the card.
        const auto cards = selection()->findChildren<QFrame*>(QStringLiteral("deviceCard"));
        EXPECT_EQ(cards.size(), 3);
        for (QFrame* card : cards) {
            auto* reset = card->findChild<QToolButton*>(QStringLiteral("factoryResetButton"));
            ASSERT_TRUE(reset);
            EXPECT_TRUE(card->rect().contains(reset->geometry())) << window->width();
        }
    });
}

TEST_F(WindowLayoutTest, EnterInTheManualFieldConnects) {
    ASSERT_TRUE(selection());
    selection()->ipField()->setText(QStringLiteral("not an address"));
    QTest::keyClick(selection()->ipField(), Qt::Key_Return);
    // In the language the test runs in.
    const QString invalid =
        QCoreApplication::translate("tarvek::InitialMenuOptionsPage", "Invalid IP address format");
    EXPECT_TRUE(waitUntil([&] { return toasted(invalid); }, 2000))
        << "Enter runs the same connect as the button (which checks the address first)";
}

TEST_F(WindowLayoutTest, ModuleConfigurationOfflineWithCardAndOpenSlot) {
    offlineStation({"TK-102", "TK-206", "TK-301", "TK-403", "TK-503", "TK-601"});
    throughAllSizes(QStringLiteral("module configuration"));
    home()->tapCoupler();
    throughAllSizes(QStringLiteral("coupler card"));
    home()->tapSlot(3);
    throughAllSizes(QStringLiteral("open slot"));
}

TEST_F(WindowLayoutTest, SystemConfigurationKeepsSaveAndCancelInViewAndClearOfNotices) {
    Tarvek& c = *coupler;
    c.isConnected = false;
    auto* page = push(new CouplerCfgPage(c, {}));
    auto* save = page->findChild<QPushButton*>(QStringLiteral("saveButton"));
    auto* cancel = page->findChild<QPushButton*>(QStringLiteral("cancelButton"));
    ASSERT_TRUE(save && cancel);
    throughAllSizes(QStringLiteral("system configuration"), [&] {
        for (QPushButton* b : {save, cancel}) {
            // In view without scrolling: not inside the scrolling form.
            for (QWidget* p = b->parentWidget(); p; p = p->parentWidget())
                EXPECT_FALSE(qobject_cast<QAbstractScrollArea*>(p)) << name(b).toStdString();
            EXPECT_TRUE(window->rect().contains(QRect(b->mapTo(window.get(), QPoint(0, 0)), b->size())));
        }
        // Validation messages do not move the buttons.
        const QPoint before = save->mapTo(window.get(), QPoint(0, 0));
        page->findChild<QLineEdit*>(QStringLiteral("aliasField"))
            ->setText(QStringLiteral("has spaces in it"));
        page->findChild<QLineEdit*>(QStringLiteral("ipField"))->setText(QStringLiteral("1.2.3"));
        EXPECT_FALSE(page->validateForm());
        testsupport::spinFor(30);
        EXPECT_EQ(save->mapTo(window.get(), QPoint(0, 0)), before);
        page->findChild<QLineEdit*>(QStringLiteral("aliasField"))->setText(QStringLiteral("TARVEK"));
        page->findChild<QLineEdit*>(QStringLiteral("ipField"))->setText(QStringLiteral("198.18.0.20"));
        page->validateForm();
    });
    // A notice (offline work refuses to save) stands clear of the buttons.
    c.context = ContextOptions::offlineMode;
    testsupport::runTask(page->save());
    auto* snack = page->findChild<QFrame*>(QStringLiteral("snackBar"));
    ASSERT_TRUE(snack);
    const QRect snackRect(snack->mapTo(window.get(), QPoint(0, 0)), snack->size());
    for (QPushButton* b : {save, cancel})
        EXPECT_FALSE(snackRect.intersects(QRect(b->mapTo(window.get(), QPoint(0, 0)), b->size())))
            << name(b).toStdString();
}

TEST_F(WindowLayoutTest, IoConfigurationPairsStand32ApartAndAnOddLastSlotIsCentred) {
    offlineStation({"TK-101", "TK-401", "TK-501", "TK-410", "TK-202"});
    auto* page = push(new IoCfgPage(*coupler));
    throughAllSizes(QStringLiteral("I/O configuration"), [&] {
        auto view = [&](int n) { return page->findChild<QWidget*>(QStringLiteral("slotView_%1").arg(n)); };
        for (int first : {1, 3}) {
            QWidget* a = view(first);
            QWidget* b = view(first + 1);
            ASSERT_TRUE(a && b);
            EXPECT_EQ(b->x() - (a->x() + a->width()), 32) << "pair " << first;
        }
        QWidget* last = view(5);
        ASSERT_TRUE(last);
        const int centre = last->x() + last->width() / 2;
        EXPECT_NEAR(centre, last->parentWidget()->width() / 2, 2) << "the odd last slot stands centred";
        EXPECT_LE(last->width(), std::max(view(1)->width(), view(2)->width()));
    });
}

TEST_F(WindowLayoutTest, TheWheelOverAStopValueListScrollsTheScreen) {
    offlineStation({"TK-503", "TK-504", "TK-101", "TK-102"});
    auto* page = push(new IoCfgPage(*coupler));
    resizeTo(QSize(1400, 800));
    auto* outer = page->findChild<QScrollArea*>(QStringLiteral("ioCfgScroll"));
    auto* form = page->findChild<QWidget*>(QStringLiteral("stopValueForm"));
    ASSERT_TRUE(outer && form);
    auto* inner = qobject_cast<QScrollArea*>(form->parentWidget()->parentWidget());
    ASSERT_TRUE(inner);
    ASSERT_GT(outer->verticalScrollBar()->maximum(), 0);
    const auto wheelDown = [&] {
        QWidget* target = inner->viewport();
        const QPointF at(target->width() / 2.0, target->height() / 2.0);
        QWheelEvent wheel(at, target->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &wheel);
    };
    wheelDown();
    EXPECT_GT(outer->verticalScrollBar()->value(), 0) << "the screen moved";
    EXPECT_EQ(inner->verticalScrollBar()->value(), 0) << "the list under the pointer did not";

    // While a field of the list is being edited, the wheel scrolls the list.
    form->findChild<QLineEdit*>(QStringLiteral("stopValue1"))->setFocus();
    QApplication::setActiveWindow(window.get());
    testsupport::spinFor(20);
    if (form->findChild<QLineEdit*>(QStringLiteral("stopValue1"))->hasFocus()) {
        const int before = outer->verticalScrollBar()->value();
        wheelDown();
        EXPECT_EQ(outer->verticalScrollBar()->value(), before);
    }
}

TEST_F(WindowLayoutTest, ModbusMapAndFirmwareScreens) {
    offlineStation({"TK-101", "TK-401", "TK-501"});
    push(new MbMapPage(*coupler));
    throughAllSizes(QStringLiteral("Modbus map"));
    popToHome(home());
    testsupport::spinFor(30);
    push(new UpdateFirmwarePage(*coupler, {}));
    throughAllSizes(QStringLiteral("firmware update"));
}

TEST_F(WindowLayoutTest, NoticesStandAboveTheFloatingButton) {
    offlineStation({"TK-101"});
    for (const QSize& s : {QSize(1400, 800), QSize(1920, 1080)}) {
        resizeTo(s);
        seams().timings.toastMsPerSecond = 1000;
        showToast(home(), QStringLiteral("A notice"), theme::green(), 2);
        testsupport::spinFor(30);
        QLabel* toast = nullptr;
        for (QLabel* l : window->findChildren<QLabel*>())
            if (l->isVisible() && l->text() == QStringLiteral("A notice"))
                toast = l;
        ASSERT_TRUE(toast);
        QPushButton* fab = home()->floatingButton();
        ASSERT_TRUE(fab && fab->isVisible());
        const QRect a(toast->mapTo(window.get(), QPoint(0, 0)), toast->size());
        const QRect b(fab->mapTo(window.get(), QPoint(0, 0)), fab->size());
        EXPECT_FALSE(a.intersects(b)) << s.width();
        seams().timings.toastMsPerSecond = 5;
        testsupport::spinFor(2 * 5 + 50);
    }
}

TEST_F(WindowLayoutTest, OpenDropDownListsDrawTheCurrentItemReadably) {
    // The program's rule for every drop-down list: the current item in the primary colour with white
    // text; no list may draw it white on white.
    const QString rules = qApp->styleSheet();
    EXPECT_TRUE(rules.contains(QStringLiteral("QComboBox QAbstractItemView::item:selected")));
    QComboBox box(window.get());
    box.addItems({QStringLiteral("One"), QStringLiteral("Two")});
    box.setStyleSheet(QStringLiteral("QComboBox { background: white; }"));
    box.show();
    box.showPopup();
    testsupport::spinFor(50);
    QAbstractItemView* view = box.view();
    ASSERT_TRUE(view && view->isVisible());
    const QRect itemRect = view->visualRect(view->model()->index(0, 0));
    const QImage shot = view->viewport()->grab(itemRect).toImage();
    int light = 0, dark = 0;
    for (int y = 0; y < shot.height(); ++y)
        for (int x = 0; x < shot.width(); ++x)
            (qGray(shot.pixel(x, y)) > 200 ? light : dark) += 1;
    EXPECT_GT(dark, shot.width() * shot.height() / 2) << "the current item has a coloured background";
    EXPECT_GT(light, 0) << "and light text on it";
    box.hidePopup();
}

TEST_F(WindowLayoutTest, SideMenuLabelsAreShownWhole) {
    const QFontMetrics fm = menu()->item(QStringLiteral("createOfflineConfigurationFile"))->fontMetrics();
    for (const QString& id : AppSideMenu::itemIds()) {
        const QString label = AppSideMenu::itemLabel(id);
        const QString shown = AppSideMenu::menuLabelLines(label, fm, AppSideMenu::expandedWidth - 62);
        QString joined = shown.simplified();
        EXPECT_EQ(joined, label) << "no entry is cut: " << shown.toStdString();
        EXPECT_LE(shown.count(QLatin1Char('\n')), 1);
        for (const QString& line : shown.split(QLatin1Char('\n')))
            EXPECT_LE(fm.horizontalAdvance(line.trimmed()), AppSideMenu::expandedWidth - 62)
                << line.toStdString();
    }
}

} // namespace

TEST_F(WindowLayoutTest, TheManualCardShowsOneIdentifyPairRightAfterItIsRebuilt) {
    // A new text scale rebuilds the manual card's Identify / factory reset pair. The replaced pair
    // leaves the screen at once: its deletion may wait for the event loop (before the loop has
    // started, until the screen goes), and it stayed drawn under the new pair until then.
    auto* pair = selection()->findChild<QWidget*>(QStringLiteral("lookupPair"));
    ASSERT_TRUE(pair);
    const double before = selection()->textScale();
    window->resize(2560, 1440);
    ASSERT_NE(selection()->textScale(), before) << "the resize reached the screen at once";
    // Shown, or about to be (the layout shows new widgets from the event loop); not put away.
    int shown = 0;
    for (QWidget* w : pair->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
        shown += w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide) ? 0 : 1;
    EXPECT_EQ(shown, 2) << "Identify and factory reset, once each";
}
