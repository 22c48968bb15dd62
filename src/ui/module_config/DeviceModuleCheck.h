#pragma once
// The check made before the window writes a station into a connected coupler: the modules the
// device reports now (function 0x49) must be the station's, slot by slot. No widgets; the module
// configuration screen and the I/O configuration screen call it before they send.

#include <QString>

#include <QCoro/QCoroTask>

namespace tarvek {

class Tarvek;

struct DeviceModuleCheck {
    enum class Result {
        matches, // same number of modules, same IDs in the same order
        notConnected,
        unreadable, // the read was refused, failed or its reply is malformed
        timedOut,   // no reply within the coupler's request deadline
        different,  // the device holds other modules than the station
    };
    Result result = Result::notConnected;
    QString problem; // what the user reads when the result is not `matches`

    bool ok() const { return result == Result::matches; }
};

// Reads the device's module list once, bounded by the coupler's requestTimeoutMs, and compares it
// with the coupler's slots. Never throws; changes nothing on the coupler object.
QCoro::Task<DeviceModuleCheck> checkDeviceModules(Tarvek& coupler);

} // namespace tarvek
