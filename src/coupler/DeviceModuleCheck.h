#pragma once
// The check made before a station is written into a connected coupler: the modules the device
// reports now (function 0x49) must be the station's, slot by slot. One procedure for the window
// (module and I/O configuration screens) and the configure flow of the core and the tool; each
// words the outcome its own way from the details kept here.

#include <QString>

#include <QCoro/QCoroTask>

#include <vector>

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
    QString problem; // what the window's user reads when the result is not `matches`

    // Details for other wordings of the same outcome.
    QString reason;                  // unreadable, timedOut: why the list could not be read
    std::vector<quint32> deviceIds;  // different, matches: the modules the device reports (no empty slots)
    std::vector<quint32> stationIds; // the station's modules, in slot order
    int slot = -1;                   // different with equal counts: the first differing slot, from 0

    bool ok() const { return result == Result::matches; }
};

// Reads the device's module list once, bounded by the coupler's requestTimeoutMs, and compares it
// with the coupler's slots. Never throws; changes nothing on the coupler object and does not
// connect: a coupler without a link gives `notConnected`.
QCoro::Task<DeviceModuleCheck> checkDeviceModules(Tarvek& coupler);

// The module's name as the window shows it ("TK-403"), or its ID in hex when it is unknown.
QString deviceModuleName(quint32 id);

} // namespace tarvek
