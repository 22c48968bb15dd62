#pragma once
// Differences between two stations, slot by slot and option by option, named as the screens name
// them: "Slot 2 / Range", "Slot 5 / Channel 3 Set Analog Timeout Value (0–4095)", "System / Gateway". A
// station is a coupler object, read from a device or loaded from a station file; nothing here talks to a
// device.

#include <QString>

#include <vector>

namespace tarvek {

class Slot;
class Tarvek;

namespace compare {

// The text shown for a value one side does not have (an empty slot, an option not set).
inline const QString noValue = QStringLiteral("(none)");

// One setting of a slot or of the coupler, as the screens label and show it.
struct Setting {
    QString option;
    QString value;
    bool operator==(const Setting&) const = default;
};

struct Difference {
    enum class Kind {
        slotMissing, // the slot has a module on side A only
        slotAdded,   // the slot has a module on side B only
        model,       // different modules in the slot
        option,      // one option of the same module differs
        system,      // a system setting differs
    };
    Kind kind = Kind::option;
    int slot = 0; // 1-based; 0 for system settings
    QString option;
    QString a;
    QString b;

    // "Slot 2 / Range", "Slot 3 / Module", "System / Gateway".
    QString path() const;
    bool operator==(const Difference&) const = default;
};

QString kindName(Difference::Kind kind); // "slotMissing", "slotAdded", "model", "option", "system"

// The settings of one slot in screen order, after the module itself:
//  - analog inputs: "Enabled Channels" ("Channel 1, Channel 2"), each module-wide option of the
//    model ("Burnout Units", "Burnout Detection", "Temperature Unit", "Range", "Digital Filter",
//    "Float Behavior"), then "Channel N Range" for models with a range per channel;
//  - analog outputs and combos: "Channel N Set Analog Timeout Value (0–4095)" (decimal) per output channel;
//  - every model: "Configuration Data" (hexadecimal bytes the coupler receives), which
//    compareStations reports only when none of the named settings of the slot differ.
std::vector<Setting> slotSettings(const Slot& slot);

// The coupler's own settings in the order of the system configuration screen: "Device Alias",
// "Enable DHCP", "Subnet Mask", "Gateway", "TCP Keepalive Interval",
// "Watchdog Timeout Behavior", "Version". The IP address names the coupler and is left out.
std::vector<Setting> systemSettings(const Tarvek& coupler);

struct CompareOptions {
    bool systemSettings = false; // compare the system settings as well (both sides are couplers)
};

// Every difference, slot by slot in rack order, then the system settings.
std::vector<Difference> compareStations(const Tarvek& a, const Tarvek& b, CompareOptions options = {});

} // namespace compare
} // namespace tarvek
