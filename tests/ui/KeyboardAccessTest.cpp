// The window without a mouse: a walk by key presses only from the first screen to a configuration
// sent to a simulated coupler on 127.0.0.1, an I/O check force and release, and an export; and
// what a screen reader is told: every interactive element of every screen has an accessible name.

#include "AppFixture.h"
#include "ScreensFixture.h"

#include "ui/iocheck/IoCheckPage.h"
#include "ui/iocheck/IoReleases.h"
#include "ui/shell/Keyboard.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace tarvek;
using namespace apptest;

namespace {

const QStringList stationModules = {QStringLiteral("TK-102"), QStringLiteral("TK-206"),
                                    QStringLiteral("TK-301"), QStringLiteral("TK-403")};

// The element kinds a user operates: a screen reader must be able to name each of them.
bool isInteractive(QAccessible::Role role) {
    switch (role) {
    case QAccessible::Button:
    case QAccessible::CheckBox:
    case QAccessible::RadioButton:
    case QAccessible::EditableText:
    case QAccessible::ComboBox:
    case QAccessible::SpinBox:
    case QAccessible::ListItem:
    case QAccessible::PageTab:
    case QAccessible::Slider:
        return true;
    default:
        return false;
    }
}

QString describe(QAccessibleInterface* a) {
    QObject* o = a->object();
    QString where;
    for (QObject* p = o; p; p = p->parent())
        if (!p->objectName().isEmpty()) {
            where = p->objectName();
            break;
        }
    return QStringLiteral("%1 (%2 in %3)")
        .arg(QString::fromLatin1(o ? o->metaObject()->className() : "?"))
        .arg(int(a->role()))
        .arg(where);
}

// The shown interactive elements under `a` that have no accessible name.
void collectUnnamed(QAccessibleInterface* a, QStringList* out, int depth = 0) {
    if (!a || depth > 60 || a->state().invisible)
        return;
    if (isInteractive(a->role()) && a->text(QAccessible::Name).trimmed().isEmpty())
        *out << describe(a);
    for (int i = 0; i < a->childCount(); ++i)
        collectUnnamed(a->child(i), out, depth + 1);
}

// Every shown window of the program (the main window and any dialog open over it): one line per
// interactive element without a name.
std::string unnamedOnScreen() {
    QStringList out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            collectUnnamed(QAccessible::queryAccessibleInterface(w), &out);
    out.removeDuplicates();
    return out.join(QLatin1Char('\n')).toStdString();
}

class KeyboardAccessTest : public AppTest {
protected:
    screens_test::SimStationFixture sim{stationModules};

    void SetUp() override {
        AppTest::SetUp();
        // The first screen again, now with the simulator's port for its connects.
        coupler->port = sim.server.port();
        window->pageStack()->resetToHome();
        ASSERT_TRUE(testsupport::waitUntil([&] { return selection() && selection()->scansFinished() >= 1; }));
        window->activateWindow();
        testsupport::waitUntil([&] { return QApplication::focusWidget() != nullptr; }, 2000);
    }

    static QWidget* focused() { return QApplication::focusWidget(); }

    // Tab (or Shift+Tab) until `target` has the focus; false when it is not reached in `limit` steps.
    static bool tabTo(QWidget* target, int limit = 80) {
        for (int i = 0; i < limit && focused() != target; ++i) {
            QWidget* at = focused() ? focused() : QApplication::activeWindow();
            if (!at)
                return false;
            QTest::keyClick(at, Qt::Key_Tab);
        }
        return focused() == target;
    }
    static void press(int key, Qt::KeyboardModifiers mods = {}) {
        QWidget* at = focused() ? focused() : QApplication::activeWindow();
        ASSERT_TRUE(at) << "no window has the keyboard";
        QTest::keyClick(at, Qt::Key(key), mods);
    }
    // The open modal dialog, once one is shown.
    static QDialog* waitForDialog() {
        QDialog* d = nullptr;
        testsupport::waitUntil(
            [&] {
                d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                // Shown and holding the keyboard.
                return d && d->isVisible() && d->isActiveWindow() && focused() && focused()->window() == d;
            },
            5000);
        return d;
    }
    // Answers the open dialog with the button named `name`: Tab to it, then Enter.
    bool answerDialog(const QString& name) {
        QDialog* d = waitForDialog();
        if (!d)
            return false;
        auto* b = d->findChild<QAbstractButton*>(name);
        if (!b || !tabTo(b, 30)) {
            ADD_FAILURE() << "cannot Tab to " << name.toStdString() << " in " << d->objectName().toStdString()
                          << "; focus on " << (focused() ? focused()->objectName().toStdString() : "none");
            return false;
        }
        press(Qt::Key_Return);
        if (!testsupport::waitUntil([d = QPointer<QDialog>(d)] { return !d || !d->isVisible(); }))
            return false;
        // The window has the keyboard again (the offscreen platform leaves that to the test, as a
        // window manager does it on a desktop).
        if (!testsupport::waitUntil([&] { return QApplication::activeWindow() == window.get(); }, 200))
            window->activateWindow();
        return testsupport::waitUntil([&] { return QApplication::activeWindow() == window.get(); });
    }
};

TEST_F(KeyboardAccessTest, KeyboardOnlyFromStartToSentConfigurationIoCheckAndExport) {
    // The first screen: the keyboard starts in the address field; three Tabs reach a card's Connect.
    QLineEdit* field = selection()->ipField();
    ASSERT_EQ(focused(), field);
    DiscoveryResult found;
    DeviceInfo listed;
    listed.ip = QStringLiteral("127.0.0.1");
    listed.port = QByteArray(1, char(sim.server.port() & 0xff)) + char(sim.server.port() >> 8);
    listed.alias = "LINE-A";
    listed.mac = QByteArray("\x02\x54\x56\x00\x00\x0a", 6);
    found[0] = listed;
    selection()->showDevices(found);
    std::string walked;
    for (int i = 0; i < 3; ++i) {
        press(Qt::Key_Tab);
        walked += " > " + (focused() ? focused()->objectName().toStdString() : std::string("none"));
    }
    ASSERT_TRUE(focused());
    EXPECT_EQ(focused()->objectName(), QStringLiteral("connectButton"))
        << "Tab x3 from the address field:" << walked;
    EXPECT_TRUE(testsupport::waitUntil([] { return focusRingTarget() && focusRingTarget() == focused(); }))
        << "the focus ring shows where the keyboard is";
    // Enter on the focused Connect connects.
    press(Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return coupler->isConnected && !selection(); }, 10000));

    // Configure: the floating button, reached by Tab; the user confirms the write in the dialog.
    QPushButton* configure = home()->floatingButton();
    ASSERT_TRUE(testsupport::waitUntil([&] { return configure->isVisible(); }));
    sim.requests.clear();
    ASSERT_TRUE(tabTo(configure));
    press(Qt::Key_Return);
    // Nothing changed: the question whether to write all the same, answered by keyboard.
    QDialog* question = waitForDialog();
    ASSERT_TRUE(question);
    QAbstractButton* yes = nullptr;
    for (auto* b : question->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->objectName() != QStringLiteral("cancelButton") &&
            b->objectName() != QStringLiteral("noButton"))
            yes = b;
    ASSERT_TRUE(yes);
    ASSERT_TRUE(answerDialog(yes->objectName()));
    ASSERT_TRUE(testsupport::waitUntil(
        [&] { return sim.asked(0x52) && toasted(QStringLiteral("Configuration sent successfully")); }, 10000))
        << "no write reached the coupler; open: "
        << (QApplication::activeModalWidget() ? QApplication::activeModalWidget()->objectName().toStdString()
                                              : "-")
        << "; requests: " << sim.requests.join(QStringLiteral(" | ")).right(600).toStdString()
        << "; toasts: " << ToastQueue::history().join(QStringLiteral(" | ")).toStdString();

    // I/O Check: its side-menu entry by Tab and Enter, an output forced and released, Esc back home.
    QPushButton* ioCheckEntry = menu()->item(QStringLiteral("ioCheck"));
    ASSERT_TRUE(tabTo(ioCheckEntry));
    press(Qt::Key_Space);
    auto* page = qobject_cast<IoCheckPage*>(window->pageStack()->top());
    ASSERT_TRUE(page);
    QCheckBox* force = nullptr;
    ASSERT_TRUE(testsupport::waitUntil([&] {
        for (auto* c : page->findChildren<QCheckBox*>())
            if (c->objectName().startsWith(QStringLiteral("force_")) && c->isVisible() && c->isEnabled())
                return (force = c) != nullptr;
        return false;
    }));
    ASSERT_TRUE(tabTo(force, 120));
    press(Qt::Key_Space);
    QDialog* confirm = waitForDialog();
    ASSERT_TRUE(confirm);
    QAbstractButton* forceYes = nullptr;
    for (auto* b : confirm->findChildren<QAbstractButton*>())
        if (b->isVisible() && b->objectName() != QStringLiteral("cancelButton"))
            forceYes = b;
    ASSERT_TRUE(forceYes);
    ASSERT_TRUE(answerDialog(forceYes->objectName()));
    ASSERT_TRUE(testsupport::waitUntil([&] { return IoReleases::anyHeld(); }, 5000)) << "nothing was forced";
    auto* releaseAll = page->findChild<QPushButton*>(QStringLiteral("releaseAllButton"));
    ASSERT_TRUE(tabTo(releaseAll, 120));
    press(Qt::Key_Return);
    ASSERT_TRUE(testsupport::waitUntil([&] { return !IoReleases::anyHeld(); }, 5000)) << "not released";
    press(Qt::Key_Escape);
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->pageStack()->top() == home(); }))
        << "Esc did not leave the I/O check";

    // Export: Ctrl+S; the file name comes from the file dialog's test hook.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("station.tarvek"));
    seams().files.setNextPath(path);
    press(Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(testsupport::waitUntil([&] { return QFile::exists(path); }, 5000))
        << "Ctrl+S wrote no file; file asked for: " << !seams().files.hasPending() << "; focus "
        << (focused() ? focused()->objectName().toStdString() : "none") << "; toasts "
        << ToastQueue::history().join(QStringLiteral(" | ")).toStdString() << " files "
        << QDir(dir.path()).entryList(QDir::Files).join(QStringLiteral(",")).toStdString();
}

TEST_F(KeyboardAccessTest, EveryInteractiveElementOfEveryScreenHasAnAccessibleName) {
    DiscoveryResult found;
    DeviceInfo listed;
    listed.ip = QStringLiteral("198.18.0.10");
    listed.alias = "LINE-A";
    listed.mac = QByteArray("\x02\x54\x56\x00\x00\x0a", 6);
    found[0] = listed;
    selection()->showDevices(found);
    EXPECT_EQ(unnamedOnScreen(), "") << "first screen";
    auto* connect = selection()->findChild<QPushButton*>(QStringLiteral("connectButton"));
    ASSERT_TRUE(connect);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(connect)->text(QAccessible::Name).toStdString(),
              "Connect to LINE-A, 198.18.0.10");
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(connect)->text(QAccessible::Description).isEmpty());

    testsupport::runTask(selection()->connectTo(QStringLiteral("127.0.0.1")));
    ASSERT_TRUE(coupler->isConnected);
    EXPECT_EQ(unnamedOnScreen(), "") << "module configuration";
    for (const char* entry : {"systemConfig", "ioConfig", "modbusMap", "ioCheck", "updateFirmware"}) {
        menu()->tap(QString::fromLatin1(entry));
        ASSERT_NE(window->pageStack()->top(), home()) << entry;
        testsupport::spinFor(50);
        EXPECT_EQ(unnamedOnScreen(), "") << entry;
        window->pageStack()->popToHome();
        testsupport::spinFor(20);
    }
    // A slot opened on the home page, and the dialogs of the side menu.
    home()->tapSlot(0);
    testsupport::spinFor(20);
    EXPECT_EQ(unnamedOnScreen(), "") << "slot view";
    menu()->findChild<QPushButton*>(QStringLiteral("aboutButton"))->click();
    ASSERT_TRUE(waitForDialog());
    EXPECT_EQ(unnamedOnScreen(), "") << "About";
}

} // namespace
