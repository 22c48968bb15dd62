// tarvek-sim: one simulated TARVEK coupler.
//
// Shape: 1. options (SimOptions, parsed in one place); 2. the device (SimCoupler, the state
// every server shares); 3. the servers (Modbus TCP here; further ones start beside it);
// 4. the event loop until SIGINT/SIGTERM.

#include "common/StopSignals.h"
#include "common/Version.h"
#include "sim/SimControl.h"
#include "sim/SimCoupler.h"
#include "sim/SimOptions.h"
#include "sim/SimServer.h"
#include "sim/udp/SimUdpCommandLine.h"
#include "sim/udp/SimUdpDevice.h"

#include "common/Log.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <cstdio>
#include <memory>

using namespace tarvek::sim;

namespace {
// Writes straight to stderr, so these messages appear even though the console sink is silenced in
// main.
void printErr(const QString& text) {
    const QByteArray bytes = (text + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
}
} // namespace

// Returns 0 after help or version, 2 when the options or the device's settings are refused, and 1
// when the Modbus or control socket cannot be opened. Otherwise the result is that of the event
// loop.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvek-sim"));
    // The simulator's output is its request log only: the shared library's console lines ("Slot
    // TK-101 created") and its diagnostic log's info lines are the program's, not the device's.
    tarvek::setConsoleSink([](const QString&) {});
    QLoggingCategory::setFilterRules(QStringLiteral("tarvek.info=false"));

    // 1. Options.
    SimOptions options;
    SimUdpCommandLine udpOptions;
    try {
        QStringList arguments = QCoreApplication::arguments();
        // take must run before SimOptions::parse: it removes the UDP switches from the list, so
        // the general parser sees only what is left.
        udpOptions = SimUdpCommandLine::take(arguments);
        options = SimOptions::parse(arguments);
        if (udpOptions.ip && !udpOptions.listenGiven)
            options.listenAddress = *udpOptions.ip;
    } catch (const std::exception& e) {
        printErr(QStringLiteral("tarvek-sim: ") + QString::fromUtf8(e.what()));
        return 2;
    }
    // When both help and version are asked for, this branch is skipped and the help text is
    // printed.
    if (options.versionRequested && !options.helpRequested) {
        std::fputs((QStringLiteral("tarvek-sim ") + tarvek::versionText() + QLatin1Char('\n'))
                       .toLocal8Bit()
                       .constData(),
                   stdout);
        return 0;
    }
    if (options.helpRequested) {
        std::fputs((SimOptions::helpText() + SimUdpCommandLine::helpText()).toLocal8Bit().constData(),
                   stdout);
        return 0;
    }

    // 2. The device.
    std::unique_ptr<SimCoupler> device;
    try {
        // The device is created before the servers, which hold references to it, and so is
        // destroyed after them. Module codes or settings it refuses arrive here as exceptions.
        device = std::make_unique<SimCoupler>(options.modules);
        options.applyTo(*device);
    } catch (const std::exception& e) {
        printErr(QStringLiteral("tarvek-sim: ") + QString::fromUtf8(e.what()));
        return 2;
    }

    // 3. Servers.
    SimServer modbus(*device);
    // Without Modbus the simulator has no purpose, so a failure here ends the program before the
    // UDP side and the control socket are started.
    if (!modbus.listen(options.listenAddress, options.listenPort)) {
        printErr(QStringLiteral("tarvek-sim: cannot listen on %1:%2: %3")
                     .arg(options.listenAddress.toString())
                     .arg(options.listenPort)
                     .arg(modbus.errorString()));
        return 1;
    }
    // An advertised address takes precedence over --ip. The --ip case uses the port from the
    // device's settings, not the listen port, and with neither option nothing is set.
    if (options.advertiseAddress)
        device->setReachableAt(*options.advertiseAddress, *options.advertisePort);
    else if (udpOptions.ip)
        device->setReachableAt(udpOptions.ip->toString(), device->settings.port);
    std::unique_ptr<SimUdpDevice> udp;
    if (udpOptions.enabled) {
        SimUdpOptions o;
        // Without --ip the UDP side uses the Modbus listen address, which must then belong to a
        // network interface or start fails.
        o.address = udpOptions.ip.value_or(options.listenAddress);
        udpOptions.applyTo(o);
        udp = std::make_unique<SimUdpDevice>(*device, o);
        QString error;
        if (!udp->start(&error)) {
            printErr(QStringLiteral("tarvek-sim: no UDP side: %1").arg(error));
            // A UDP failure is reported but not fatal: the simulator goes on with Modbus and, if
            // requested, the control socket.
            udp.reset();
        }
    }
    std::unique_ptr<SimControl> control;
    if (options.controlSocket) {
        control = std::make_unique<SimControl>(*device);
        QString error;
        // Unlike the UDP side, a control socket that was asked for and cannot be opened stops the
        // program.
        if (!control->listen(*options.controlSocket, &error)) {
            printErr(QStringLiteral("tarvek-sim: cannot listen on the control socket %1: %2")
                         .arg(*options.controlSocket, error));
            return 1;
        }
    }
    // Logged once the servers have been set up. A pre-release text is joined with a hyphen, so
    // version 1.2.3 with "rc1" reads v1.2.3-rc1.
    device->logLine(
        QStringLiteral("coupler '%1' v%2.%3.%4%5, modules %6, status %7 (%8)")
            .arg(device->settings.alias)
            .arg(device->settings.versionMajor)
            .arg(device->settings.versionMinor)
            .arg(device->settings.versionPatch)
            .arg(device->settings.preRelease.isEmpty() ? QString()
                                                       : QLatin1Char('-') + device->settings.preRelease)
            .arg(options.modules.isEmpty() ? QStringLiteral("none") : options.modules.join(QLatin1Char(',')))
            .arg(device->status())
            .arg(SimCoupler::statusName(device->status())));

    // 4. Run until SIGINT/SIGTERM.
    tarvek::StopSignals stopSignals;
    // The device is the connection's context object, so the handler cannot run after the device is
    // gone. quit only ends exec, which lets the shutdown below take place.
    QObject::connect(&stopSignals, &tarvek::StopSignals::signalled, device.get(), [&device](int number) {
        device->logLine(QStringLiteral("signal %1: shutting down").arg(number));
        QCoreApplication::quit();
    });
    const int rc = app.exec();
    // Connections are closed while the device still exists, before the locals are destroyed in
    // reverse order.
    modbus.closeConnections();
    return rc;
}
