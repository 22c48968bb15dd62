// The dialogs of the first screen under a real window manager (run by tests/ui/under-openbox.sh:
// Xvfb + Openbox, the xcb platform): About, "Open Offline Configuration File", "Create Offline
// Configuration File", a card's factory reset triangle and "Update Firmware on Selected…", each
// opened by a click on its button several times in a row and closed again with Esc. A dialog counts
// as open only when the window manager has mapped it (exposed), it is the active modal window and
// it has the keyboard focus. With TARVEK_DIALOG_SHOTS=DIR each opened dialog is saved as the screen
// shows it (DIR/<dialog>-<round>.png).
//
// The same round once more under a window manager that takes activation requests and never acts
// on them (UNDER_OPENBOX_WM=silent): the moment on a busy desktop when the dialog is mapped and Qt,
// having asked for it, counts it as focused, but the keyboard is still with the window. An Esc then
// must leave the window with the keyboard, not without a focus until the next click.

#include "AppFixture.h"

#include "ui/factory_reset/FactoryResetDialog.h"
#include "ui/firmware/FleetFirmwareDialog.h"
#include "ui/module_config/AddSlotDialog.h"
#include "ui/shell/AboutDialog.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QToolButton>
#include <QWindow>

#include <functional>

using namespace tarvek;
using namespace apptest;

namespace {

DeviceInfo device(const QString& ip, const QByteArray& alias, char macLast) {
    DeviceInfo d;
    d.ip = ip;
    d.subnet = QStringLiteral("255.255.255.0");
    d.gateway = QStringLiteral("127.0.0.1");
    d.port = QByteArray("\xf6\x01", 2); // 502
    d.verMajor = 1;
    d.verMinor = 4;
    d.verPatch = 2;
    d.alias = alias;
    d.mac = QByteArray("\x02\x54\x56\x00\x00", 5) + macLast;
    d.status = 2;
    return d;
}

struct DialogCase {
    const char* name;
    const char* button;                 // the object name of what the user clicks
    std::function<bool(QDialog*)> isIt; // the dialog it must open
};

class DialogsUnderWmTest : public AppTest {
protected:
    static constexpr int rounds = 3;

    void SetUp() override {
        AppTest::SetUp();
        ASSERT_TRUE(testsupport::waitUntil([&] { return window->windowHandle()->isExposed(); }, 10000))
            << "the window manager did not map the main window";
        DiscoveryResult found;
        found[0] = device(QStringLiteral("127.0.0.1"), "LINE-A", '\x0a');
        found[1] = device(QStringLiteral("127.0.0.2"), "OVEN-B", '\x0b');
        selection()->showDevices(found);
        selection()->findChild<QCheckBox*>(QStringLiteral("selectDevice_0"))->setChecked(true);
    }

    QWidget* button(const char* name) { return window->findChild<QWidget*>(QString::fromLatin1(name)); }

    // The dialog open now as the user sees it: visible, mapped, modal and holding the focus.
    static QDialog* openModal() {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || !d->isVisible() || !d->windowHandle() || !d->windowHandle()->isExposed())
            return nullptr;
        if (!d->isActiveWindow() || !QApplication::focusWidget() ||
            QApplication::focusWidget()->window() != d)
            return nullptr;
        return d;
    }

    void saveShot(const char* name, int round) {
        const QString dir = qEnvironmentVariable("TARVEK_DIALOG_SHOTS");
        if (dir.isEmpty())
            return;
        QDir().mkpath(dir);
        QApplication::primaryScreen()->grabWindow(0).save(
            QStringLiteral("%1/%2-%3.png").arg(dir, QString::fromLatin1(name)).arg(round));
    }

    // Each dialog opened by a click and closed with Esc, `times` times in a row.
    void openAndCloseEveryDialog(int times) {
        const DialogCase cases[] = {
            {"about", "aboutButton", [](QDialog* d) { return qobject_cast<AboutDialog*>(d) != nullptr; }},
            {"open-offline-file", "openOfflineConfigurationFile",
             [](QDialog* d) { return qobject_cast<QFileDialog*>(d) != nullptr; }},
            {"create-offline-file", "createOfflineConfigurationFile",
             [](QDialog* d) { return qobject_cast<AddSlotDialog*>(d) != nullptr; }},
            {"factory-reset", "factoryResetButton",
             [](QDialog* d) { return qobject_cast<FactoryResetDialog*>(d) != nullptr; }},
            {"fleet-firmware", "updateSelectedButton",
             [](QDialog* d) { return qobject_cast<FleetFirmwareDialog*>(d) != nullptr; }},
        };
        for (const DialogCase& c : cases) {
            for (int round = 1; round <= times; ++round) {
                SCOPED_TRACE(std::string(c.name) + " round " + std::to_string(round));
                QWidget* b = button(c.button);
                ASSERT_TRUE(b && b->isVisible() && b->isEnabled());
                ASSERT_FALSE(QApplication::activeModalWidget()) << "a dialog is still open before the click";
                // A click through the window system, as the window manager delivers one.
                QTest::mouseClick(b, Qt::LeftButton, {}, b->rect().center());
                QPointer<QDialog> open;
                ASSERT_TRUE(testsupport::waitUntil(
                    [&] {
                        open = openModal();
                        return open != nullptr;
                    },
                    10000))
                    << "no dialog was mapped, modal and focused after the click";
                EXPECT_TRUE(c.isIt(open)) << "opened: " << open->metaObject()->className();
                // Over the window, inside the screen.
                EXPECT_TRUE(QApplication::primaryScreen()->geometry().contains(open->frameGeometry()));
                saveShot(c.name, round);
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
                ASSERT_TRUE(testsupport::waitUntil([&] { return !open || !open->isVisible(); }, 5000))
                    << "Esc did not close the dialog";
                ASSERT_TRUE(testsupport::waitUntil([] { return !QApplication::activeModalWidget(); }, 5000));
                // The window has the focus back, ready for the next click.
                ASSERT_TRUE(testsupport::waitUntil([&] { return window->isActiveWindow(); }, 5000))
                    << "the window did not get the keyboard back";
            }
        }
    }
};

TEST_F(DialogsUnderWmTest, EveryDialogOpensOnEveryClickAndClosesWithEsc) {
    if (qEnvironmentVariable("UNDER_OPENBOX_WM") == QLatin1String("silent"))
        GTEST_SKIP() << "needs a window manager that acts";
    openAndCloseEveryDialog(rounds);
}

TEST_F(DialogsUnderWmTest, EscBeforeTheWindowManagerMovedTheKeyboardLeavesItWithTheWindow) {
    if (qEnvironmentVariable("UNDER_OPENBOX_WM") != QLatin1String("silent"))
        GTEST_SKIP() << "runs under tests/ui/under-openbox.sh with UNDER_OPENBOX_WM=silent";
    window->activateWindow(); // nothing else would: the window manager does not act
    ASSERT_TRUE(testsupport::waitUntil([&] { return window->isActiveWindow(); }, 5000));
    openAndCloseEveryDialog(1);
}

} // namespace
