// tarvek-configurator: the configurator's window.

#include "app/FirstPaintReport.h"
#include "common/Log.h"
#include "common/LogFile.h"
#include "common/Version.h"
#include "coupler/Tarvek.h"
#include "discovery/NetworkInterfaces.h"
#include "ui/shell/AppSettings.h"
#include "ui/shell/Language.h"
#include "ui/shell/MyApp.h"
#include "ui/shell/StartupCheck.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"
#include "ui/widgets/Assets.h"

#include <QApplication>
#include <QFont>
#include <QPointer>
#include <QTimer>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const char* const helpText =
    "Usage: tarvek-configurator [options]\n"
    "The desktop tool for TARVEK remote-I/O couplers: finds couplers on the network (UDP\n"
    "multicast), connects over Modbus TCP, reads and edits the coupler's network settings and\n"
    "its I/O modules, shows and exports the Modbus register map, saves and loads station files\n"
    "(also offline), updates firmware, blinks a coupler's LED and factory-resets it.\n"
    "\n"
    "Options:\n"
    "  -h, --help         Shows this help.\n"
    "  --version          Prints the program's version.\n"
    "  --check-startup    Opens the window, checks that every built-in picture loads, prints\n"
    "                     the result and quits (exit status 0 when everything loads, 1\n"
    "                     otherwise). Sends nothing on the network.\n"
    "\n"
    "Settings are kept in ~/.config/tarvek-configurator/tarvek-configurator.conf; the diagnostic\n"
    "log goes to standard error and to ~/.local/state/tarvek-configurator/tarvek-configurator.log\n"
    "($XDG_STATE_HOME when set; five files of at most 1 MiB).\n"
    "\n"
    "Qt's own options (-platform NAME, -style NAME, ...) are accepted as well.\n";

bool hasArgument(int argc, char** argv, const char* a, const char* b = nullptr) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], a) == 0 || (b && std::strcmp(argv[i], b) == 0))
            return true;
    return false;
}

} // namespace

int main(int argc, char** argv) {
    // Help and version need no display, so they are answered before the toolkit starts.
    if (hasArgument(argc, argv, "--help", "-h")) {
        std::fputs(helpText, stdout);
        return 0;
    }
    if (hasArgument(argc, argv, "--version")) {
        std::printf("tarvek-configurator %s\n", tarvek::versionText().toUtf8().constData());
        return 0;
    }
    const bool checkStartup = hasArgument(argc, argv, "--check-startup");
    if (checkStartup) {
        // The check quits before any scan could matter: the scan of the first screen sees no
        // interfaces, so nothing is sent anywhere.
        tarvek::setInterfaceProvider([] { return QList<tarvek::NetworkInterfaceInfo>(); });
    }

    QApplication app(argc, argv);
    tarvek::installFirstPaintReport(); // start-up benchmark only (TARVEK_FIRST_PAINT=1)
    QApplication::setApplicationName(QStringLiteral("TARVEK Configurator"));
    QApplication::setApplicationVersion(tarvek::versionText());
    // Matches the installed desktop file, so the desktop pairs the window with its menu entry.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.example.TarvekConfigurator"));
    QApplication::setWindowIcon(tarvek::applicationIcon());
    // The window speaks the desktop's language when the program has a catalogue for it, or the one
    // chosen in About. Files, the CSV export and the log format their numbers themselves (C
    // locale), so the language changes only what a person reads on the window.
    std::unique_ptr<tarvek::AppSettings> settings;
    if (!checkStartup)
        settings = std::make_unique<tarvek::AppSettings>();
    const QString language = tarvek::effectiveLanguage(settings ? settings->language() : QString());
    if (!tarvek::installLanguage(language))
        tarvek::diagLog(
            QStringLiteral("Translation for %1 not loaded: the window stays English").arg(language));
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    QApplication::setFont(font);

    // The program's coupler: lives for the whole run (made after the toolkit, gone before it), handed
    // to the window and from there to every page and dialog.
    // The diagnostic log also goes to a rotating file. A folder that cannot be written is told once,
    // on the window, and the program goes on with standard error only. The start-up check leaves
    // the user's files (log and settings) alone.
    std::shared_ptr<tarvek::LogFile> log;
    if (!checkStartup)
        log = std::make_shared<tarvek::LogFile>(tarvek::defaultLogFolder() +
                                                QStringLiteral("/tarvek-configurator.log"));
    QPointer<QWidget> noticeHost;
    tarvek::installLogFile(log, [&noticeHost](const QString& why) {
        QMetaObject::invokeMethod(
            qApp,
            [&noticeHost, why] {
                if (noticeHost)
                    tarvek::showToast(noticeHost, QStringLiteral("Diagnostic log not written: ") + why,
                                      tarvek::theme::orange(), 6);
            },
            Qt::QueuedConnection);
    });
    tarvek::diagLog(QStringLiteral("TARVEK Configurator %1 started (Qt %2, language %3)")
                        .arg(QApplication::applicationVersion(), QString::fromLatin1(qVersion()), language));

    tarvek::Tarvek coupler;
    tarvek::MyApp window(coupler, QApplication::applicationVersion());
    if (!checkStartup) {
        window.setSettings(settings.release());
        window.setLogFile(log);
    }
    noticeHost = &window;
    window.showCentred();
    if (checkStartup) {
        // Runs once the event loop has delivered the show and the first paint.
        QTimer::singleShot(0, &window, [&window] {
            window.repaint();
            const tarvek::StartupCheckResult r = tarvek::checkStartup(window);
            std::fputs(r.summary.toUtf8().constData(), stdout);
            for (const QString& f : r.failures)
                std::fprintf(stderr, "%s\n", f.toUtf8().constData());
            std::fflush(stdout);
            QCoreApplication::exit(r.ok() ? 0 : 1);
        });
    }
    const int status = app.exec();
    tarvek::installLogFile(nullptr);
    return status;
}
