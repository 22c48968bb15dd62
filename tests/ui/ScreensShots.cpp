// Renders the four editing screens at the window's size (1400 x 800) into PNG files for the
// README: ui_screens_shots OUTDIR [LANGUAGE] (run from the source tree so the module pictures
// resolve). LANGUAGE ("de", …; or TARVEK_LANGUAGE) takes them in that language.

#include "coupler/Tarvek.h"
#include "modules/CreateSlot.h"
#include "ui/firmware/UpdateFirmwarePage.h"
#include "ui/io_config/IoCfgPage.h"
#include "ui/modbus_map/MbMapPage.h"
#include "ui/shell/FileDialogs.h"
#include "ui/shell/Language.h"
#include "ui/shell/WindowSeams.h"
#include "ui/system_config/CouplerCfgPage.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QLineEdit>

#include <cstdio>

using namespace tarvek;

namespace {
// Keeps the event loop turning for the whole of ms instead of stopping when the queue is first
// empty, so that layout and paint work started by earlier events is also done before the picture
// is taken.
void settle(int ms = 300) {
    QDeadlineTimer d(ms);
    while (!d.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The page is rendered by grab() from the widget itself, not copied from the screen. The result of
// save() is returned, and main() turns one false into exit status 1.
bool shoot(QWidget* page, const QString& path) {
    page->resize(1400, 800);
    page->show();
    settle();
    const bool ok = page->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}
} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screenshots");
    QDir().mkpath(out);
    const QString language =
        argc > 2 ? QString::fromLocal8Bit(argv[2]) : qEnvironmentVariable("TARVEK_LANGUAGE");
    // Comes before the first page is built, so that texts translated in a constructor are already
    // in this language.
    if (!language.isEmpty() && !installLanguage(language)) {
        std::fprintf(stderr, "shots: no catalogue for %s\n", language.toLocal8Bit().constData());
        return 1;
    }

    Tarvek coupler;
    coupler.alias = QStringLiteral("Press_Line_3");
    coupler.ip = QStringLiteral("198.18.0.20");
    coupler.subnet = QStringLiteral("255.255.255.0");
    coupler.gateway = QStringLiteral("198.18.0.1");
    coupler.connectionTimeoutMs = 30000;
    coupler.linkDownBehavior = LinkDownBehavior::holdLastState;
    // No device is contacted: only the flag is set, so the pages see a connected coupler.
    coupler.isConnected = true;
    for (const char* code : {"TK-101", "TK-401", "TK-501", "TK-410", "TK-202"})
        coupler.addSlot(CreateSlot::createSlotByCode(QString::fromLatin1(code)));
    // Both updates follow the last addSlot(), so they see all five modules.
    coupler.updateStatusBitDescriptors();
    coupler.updateMbSlotsDescriptors();

    bool ok = true;
    {
        // The block ends the page before the next one is built. With &= a failed picture does not
        // stop the later ones.
        CouplerCfgPage page(coupler, {});
        ok &= shoot(&page, out + QStringLiteral("/system-configuration.png"));
    }
    {
        IoCfgPage page(coupler);
        ok &= shoot(&page, out + QStringLiteral("/io-configuration.png"));
    }
    {
        MbMapPage page(coupler);
        ok &= shoot(&page, out + QStringLiteral("/modbus-map.png"));
    }
    {
        // A firmware image to show as selected.
        const QString image = QDir::temp().filePath(QStringLiteral("tarvek_fw_1.1.0.bin"));
        // Bytes 515 and 516 hold 1 and 1, as in the 1.1.0 of the file name.
        QByteArray bytes(2048, '\0');
        bytes.replace(512, 3, "TAR");
        bytes[515] = 1;
        bytes[516] = 1;
        bytes.replace(1500, 10, "TARVEK_SIG");
        QFile f(image);
        if (f.open(QIODevice::WriteOnly))
            f.write(bytes);
        f.close();
        UpdateFirmwarePage page(coupler, {});
        (new WindowSeams(&page))->files.setNextPath(image);
        // Takes the path queued just above, so no file dialog has to be answered.
        page.selectFile();
        ok &= shoot(&page, out + QStringLiteral("/firmware-update.png"));
        QFile::remove(image);
    }
    return ok ? 0 : 1;
}
