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

    // Fault switches of the UDP side (see SimUdpOptions).
    int ignoreDiscoveryRequests = 0;   // --udp-ignore-discovery N|all
    bool ignoreInitial = false;        // --udp-ignore-initial
    std::optional<int> initialAckCode; // --udp-initial-code CODE
    bool ignoreFinal = false;          // --udp-ignore-final
    std::optional<int> finalAckCode;   // --udp-final-code CODE
    int restartNotices = 1;            // --udp-restart-notices N

    // Removes --ip, --no-udp, --restart-after and the --udp-... switches ("--name value" or
    // "--name=value") from the arguments and returns them; throws std::invalid_argument with a
    // message for the user.
    static SimUdpCommandLine take(QStringList& arguments);
    static QString helpText();

    // The restart delay and the fault switches into the UDP side's options.
    void applyTo(SimUdpOptions& options) const;
};

} // namespace tarvek::sim
