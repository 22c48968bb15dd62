// Sends a 1 MiB firmware image to the simulated coupler over 127.0.0.1 through the page loop
// (FirmwareUpdateSession -> Tarvek::updateFirmware -> the Modbus client) and prints the pace.
//
//   firmware_transfer_bench [--size BYTES] [--rounds N] [--log]
// Without --log the diagnostic log is switched off, so the figure is the transfer's own pace
// (the console lines of the Modbus client go to stdout; redirect them if the terminal is slow).

#include "coupler/Tarvek.h"
#include "firmware/FirmwareUpdateSession.h"
#include "firmware/UpdateFirmwarePacket.h"
#include "sim/SimCoupler.h"
#include "sim/SimServer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QLoggingCategory>
#include <QStringList>

#include <cstdio>

using namespace tarvek;

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    qsizetype size = 1024 * 1024;
    int rounds = 3;
    bool log = false;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--size") && i + 1 < args.size())
            size = args[++i].toLongLong();
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = args[++i].toInt();
        else if (args[i] == QLatin1String("--log"))
            log = true;
    }
    if (!log)
        QLoggingCategory::setFilterRules(QStringLiteral("tarvek.info=false"));

    QByteArray image(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        image[i] = char((i * 131 + i / 977) & 0xFF);

    sim::SimCoupler device;
    device.logToStderr = false;
    sim::SimServer server(device);
    if (!server.listen(QHostAddress::LocalHost, 0)) {
        std::fprintf(stderr, "cannot listen: %s\n", qPrintable(server.errorString()));
        return 1;
    }

    int failures = 0;
    for (int round = 1; round <= rounds; ++round) {
        Tarvek coupler;
        coupler.ip = QStringLiteral("127.0.0.1");
        coupler.port = server.port();
        FirmwareUpdateSession session(coupler, image);
        session.startDelayMs = 0;
        session.rebootWaitMs = 0;
        QElapsedTimer clock;
        QObject::connect(&session, &FirmwareUpdateSession::finished, &app, &QCoreApplication::quit);
        clock.start();
        session.start();
        app.exec();
        const double seconds = double(clock.nsecsElapsed()) / 1e9;
        const int pages = session.totalPages();
        const bool ok = session.isSuccess() && device.firmwareImage() == image;
        failures += ok ? 0 : 1;
        std::fprintf(stderr, "round %d: %lld bytes, %d pages in %.3f s = %.0f pages/s (%.1f us per page)%s\n",
                     round, static_cast<long long>(size), pages, seconds, pages / seconds,
                     seconds * 1e6 / pages,
                     ok ? "" : qPrintable(QStringLiteral("  FAILED: ") + session.statusMessage()));
    }
    return failures == 0 ? 0 : 1;
}
