// Takes the README's screenshots from the real window: started by `scripts/run --screenshots DIR`
// under Xvfb inside the lab network, with the two simulated couplers of scripts/run.

#include "coupler/Tarvek.h"
#include "discovery/FactoryResetProcedure.h"
#include "ui/device_selection/InitialMenuOptionsPage.h"
#include "ui/factory_reset/FactoryResetDialog.h"
#include "ui/firmware/UpdateFirmwarePage.h"
#include "ui/module_config/AddSlotDialog.h"
#include "ui/module_config/MyHomePage.h"
#include "ui/shell/AppSideMenu.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/Language.h"
#include "ui/shell/MyApp.h"
#include "ui/shell/PageStack.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <cstdio>
#include <functional>

using namespace tarvek;

namespace {
// Set once in main() before the first shoot(), which builds its three paths from it.
QString outDir;

// Tests done() before the deadline, so a condition that already holds succeeds at once. After each
// round of events it is tested again, and false means that ms ran out first.
bool waitFor(const std::function<bool()>& done, int ms) {
    QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Waits the full time whatever happens; waitFor() is for steps with a condition that can be
// tested.
void settle(int ms = 400) {
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The window at one size, at the top left of the screen, with any open dialog centred over it.
void shootAt(QWidget* window, const QSize& size, const QString& path) {
    // Resizing and moving may take effect only after the window system answers. The wait lets that
    // happen before frameGeometry() is read to centre the dialogs.
    window->resize(size);
    window->move(0, 0);
    settle(250);
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
            d->move(window->frameGeometry().center() - QPoint(d->width() / 2, d->height() / 2));
    // A second wait, so that the moved dialogs and the parts of the window they uncovered are
    // painted again.
    settle();
    // Copies the area from the screen, because a dialog is a top-level window of its own and
    // grabbing the main widget would leave it out.
    const QRect g = window->frameGeometry();
    QPixmap pm = QGuiApplication::primaryScreen()->grabWindow(0, g.x(), g.y(), g.width(), g.height());
    pm.save(path);
    std::printf("screenshot: %s\n", qPrintable(path));
}

// Every screen at 1400 x 800 (DIR/name), at 1920 x 1080 (DIR/1920x1080/name) and at 2560 x 1440
// (DIR/2560x1440/name), then back.
void shoot(QWidget* window, const QString& name) {
    // The 1400 x 800 call has to stay last: it leaves the window at the size the next step starts
    // from.
    shootAt(window, QSize(2560, 1440), QDir(outDir).filePath(QStringLiteral("2560x1440/") + name));
    shootAt(window, QSize(1920, 1080), QDir(outDir).filePath(QStringLiteral("1920x1080/") + name));
    shootAt(window, QSize(1400, 800), QDir(outDir).filePath(name));
}

// Gives the first visible top-level widget of type T, or null. The visibility test passes over a
// dialog that was closed but is not deleted yet.
template <typename T> T* findTop() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = qobject_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // A fixed style and font keep the pictures from following the settings of the desktop they are
    // taken on.
    QApplication::setStyle(QStringLiteral("Fusion"));
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    outDir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QDir::currentPath();
    // mkpath() also makes the missing parents, so outDir itself exists after this. QPixmap::save()
    // would not create a folder.
    QDir().mkpath(outDir + QStringLiteral("/1920x1080"));
    QDir().mkpath(outDir + QStringLiteral("/2560x1440"));
    // ui_screenshot_tour OUTDIR [LANGUAGE]: the window in that language ("de", …; or TARVEK_LANGUAGE).
    const QString language =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : qEnvironmentVariable("TARVEK_LANGUAGE");
    if (!language.isEmpty() && !installLanguage(language)) {
        std::fprintf(stderr, "tour: no catalogue for %s\n", language.toLocal8Bit().constData());
        return 1;
    }

    Tarvek coupler;
    MyApp window(coupler, QStringLiteral(TARVEK_VERSION));
    window.showCentred();
    auto* home = qobject_cast<MyHomePage*>(window.pageStack()->home());
    // 1. device selection with the two couplers
    if (!waitFor([&] { return home->deviceSelection() && home->deviceSelection()->devices().size() >= 2; },
                 30000)) {
        std::fprintf(stderr, "tour: the two simulated couplers were not discovered\n");
        return 1;
    }
    // Fills the field for the picture only; the connect below is given its address as an argument.
    home->deviceSelection()->ipField()->setText(QStringLiteral("198.18.0.10"));
    shoot(&window, QStringLiteral("device-selection.png"));

    // 2. connect, expand the analog input module
    home->deviceSelection()->connectTo(QStringLiteral("198.18.0.10"));
    // Being online is not enough: the device selection must also have gone, or the next picture
    // could still show it.
    if (!waitFor(
            [&] { return home->situation() == MyHomePage::Situation::online && !home->deviceSelection(); },
            20000)) {
        std::fprintf(stderr, "tour: could not connect to 198.18.0.10\n");
        return 1;
    }
    // The first module with analog input bytes is opened. If none has any, the index stays 0 and
    // the first slot is taken.
    int analog = 0;
    for (size_t i = 0; i < coupler.slots.size(); ++i)
        if (coupler.slots[i]->getSlotCfg().analogInputsBytes > 0) {
            analog = int(i);
            break;
        }
    home->tapSlot(analog);
    shoot(&window, QStringLiteral("module-configuration.png"));

    // 3. the coupler card
    home->tapCoupler();
    shoot(&window, QStringLiteral("coupler-card.png"));

    // 3b. the editing screens of the connected coupler, each opened from the side menu
    const auto openFromMenu = [&](const char* id, const char* file) {
        // The entry is named by its id, not by its label, so the step works in whichever language
        // was installed.
        home->sideMenu()->tap(QString::fromLatin1(id));
        settle(300);
        // The home page alone counts as depth 1, so less than 2 means that nothing was opened.
        // That picture is left out and the tour goes on with the next screen.
        if (window.pageStack()->depth() < 2) {
            std::fprintf(stderr, "tour: %s did not open\n", id);
            return;
        }
        shoot(&window, QString::fromLatin1(file));
        // Back to depth 1, otherwise the depth test of the next screen would pass on the page left
        // over from this one.
        window.pageStack()->popToHome();
        settle(200);
    };
    openFromMenu("systemConfig", "system-configuration.png");
    openFromMenu("ioConfig", "io-configuration.png");
    openFromMenu("modbusMap", "modbus-map.png");
    openFromMenu("ioCheck", "io-check.png");
    {
        // A firmware image to show as selected.
        const QString image = QDir::temp().filePath(QStringLiteral("tarvek_fw_1.5.0.bin"));
        // Bytes 515 and 516 hold 1 and 5, as in the 1.5.0 of the file name.
        QByteArray bytes(2048, '\0');
        bytes.replace(512, 3, "TAR");
        bytes[515] = 1;
        bytes[516] = 5;
        bytes.replace(1500, 10, "TARVEK_SIG");
        QFile f(image);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        f.close();
        // openFromMenu() does not fit here, because the image has to be selected between opening
        // the page and taking the picture.
        home->sideMenu()->tap(QStringLiteral("updateFirmware"));
        settle(300);
        if (auto* page = qobject_cast<UpdateFirmwarePage*>(window.pageStack()->top())) {
            // The path must be queued before selectFile() asks for one, otherwise the file dialog
            // would have no answer.
            window.seams().files.setNextPath(image);
            page->selectFile();
            shoot(&window, QStringLiteral("firmware-update.png"));
        } else {
            std::fprintf(stderr, "tour: updateFirmware did not open\n");
        }
        window.pageStack()->popToHome();
        settle(200);
        QFile::remove(image);
    }

    // 4. the add-module dialog with a group open and a preview
    showMyDialog(coupler, {}, home);
    if (auto* dialog = findTop<AddSlotDialog>()) {
        // The open group and the hovered model are set by call, since no pointer moves over the
        // dialog during the tour.
        dialog->setGroupExpanded(QStringLiteral("Analog Inputs"), true);
        dialog->setHoveredModel(QStringLiteral("TK-403"));
        settle();
        shoot(&window, QStringLiteral("add-module-dialog.png"));
        // An open dialog would be centred over the window by shootAt() and end up in the following
        // pictures.
        dialog->reject();
    }
    settle();

    // 5. the factory reset progress dialog, waiting for the restart
    if (auto* reset = home->findChild<QPushButton*>(QStringLiteral("factoryResetButton")))
        reset->click();
    if (auto* confirm = findTop<FactoryResetDialog>())
        confirm->findChild<QPushButton*>(QStringLiteral("proceedButton"))->click();
    // The dialog is looked up anew in each round: it may not be there at first, and a null result
    // just means waiting on, for up to 10 seconds.
    if (waitFor(
            [] {
                auto* d = findTop<FactoryResetDialog2>();
                return d && d->state() == FactoryResetState::waitingForResponse;
            },
            10000))
        shoot(&window, QStringLiteral("factory-reset-progress.png"));
    else
        std::fprintf(stderr, "tour: the factory reset did not reach the restart wait\n");
    // Runs after a timeout as well, so that the progress dialog does not cover the offline
    // pictures.
    if (auto* d = findTop<FactoryResetDialog2>())
        d->reject();
    settle();

    // 6. offline work: a station built from the catalogue, with delete buttons and the Add Slot tile
    home->sideMenu()->tap(QStringLiteral("disconnect"));
    // With no slots yet, the first module goes in through the menu entry that starts an offline
    // configuration. The other two use the add-module dialog directly, with a rebuild of the home
    // page as its callback.
    for (const char* code : {"TK-401", "TK-201", "TK-503"}) {
        const QString model = QString::fromLatin1(code);
        // Queued before the dialog opens. The model is captured by value because the answer runs
        // later, once there is a dialog to act on.
        window.seams().dialogs.setNextAnswer(
            [model](QDialog* d) { qobject_cast<AddSlotDialog*>(d)->chooseModel(model); });
        if (coupler.slots.empty())
            home->sideMenu()->tap(QStringLiteral("createOfflineConfigurationFile"));
        else
            showMyDialog(
                coupler, [home] { home->rebuild(); }, home);
        settle(200);
    }
    // Index 0 is the TK-401, the first module added.
    home->tapSlot(0);
    shoot(&window, QStringLiteral("offline-configuration.png"));

    // 7. About
    if (auto* about = home->sideMenu()->findChild<QPushButton*>(QStringLiteral("aboutButton")))
        about->click();
    shoot(&window, QStringLiteral("about.png"));
    // Only a missing catalogue, failed discovery or failed connect ends with 1. Later steps that
    // fail are at most noted on stderr.
    return 0;
}
