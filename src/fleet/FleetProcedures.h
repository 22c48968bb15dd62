#pragma once
// The per-device procedures of the fleet operations, built on the same core procedures the
// screens and the single-device commands use: firmware update, configure from a station file,
// and the system settings every device shares (keepalive, link-down behaviour, DHCP on).
// Everything that can be checked once (the image, the station file, the values) is checked by
// the caller before any device is touched.

#include "fleet/FleetRunner.h"

#include "coupler/TarvekStatus.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace tarvek::fleet {

// Time limits applied to every device's coupler object and firmware session; 0 keeps the
// program's default. Tests and benchmarks shorten them.
struct DeviceLimits {
    int connectLimitMs = 0;
    int requestTimeoutMs = 0;
    int firmwareStartDelayMs = -1; // pause before the first page (-1: default)
    int firmwareRebootWaitMs = -1; // wait after the last page (-1: default)
};

// Reads the system block, then sends the image page by page (FirmwareUpdateSession). Progress:
// "<percent>% <status>". Success: "v1.0.0 -> v1.2.0: <the session's last status>".
DeviceProcedure firmwareProcedure(QByteArray image, DeviceLimits limits = {});

// Loads the station file as "Open Offline Configuration File" does: the error text, or empty
// when the file passes. Nothing is sent anywhere.
QString checkStationFile(const QString& path);

// The connect sequence, the import of the station file into the slots read from the device (the
// import checks) and "Configure" (the DHCP question answered "continue", as the single-device
// command does). Any red notice fails the device with its text.
DeviceProcedure configureProcedure(QString stationPath, DeviceLimits limits = {});

// The system settings that may be the same on every device.
struct CommonSystemSettings {
    std::optional<QString> keepalive; // seconds, as typed ("30")
    std::optional<LinkDownBehavior> linkDown;
    bool dhcpOn = false;
    bool any() const { return keepalive || linkDown || dhcpOn; }
};

// The form checks that do not depend on a device (the keepalive rule): the message, or empty.
QString checkCommonSettings(const CommonSystemSettings& settings);

// Reads the system block, fills the screen's form from it, applies the common settings, checks
// the form with the screen's rules and saves it.
DeviceProcedure systemProcedure(CommonSystemSettings settings, DeviceLimits limits = {});

} // namespace tarvek::fleet
