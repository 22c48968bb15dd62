#pragma once
// The simulator's command-line options for its UDP side, taken out of the argument list before
// the rest of the command line is parsed.

#include "sim/udp/SimUdpDevice.h"

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <optional>

namespace tarvek::sim {

struct SimUdpCommandLine {
    bool enabled = true;            // --no-udp turns the UDP side off
    std::optional<QHostAddress> ip; // --ip ADDRESS: the address the coupler states and binds UDP to
    int restartAfterMs = SimUdpOptions::defaultRestartAfterMs; // --restart-after SECONDS
    bool listenGiven = false; // whether the command line also names a Modbus listen address

    // Removes --ip, --no-udp and --restart-after ("--name value" or "--name=value") from the
    // arguments and returns them; throws std::invalid_argument with a message for the user.
    static SimUdpCommandLine take(QStringList& arguments);
    static QString helpText();
};

} // namespace tarvek::sim
