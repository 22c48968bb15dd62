#pragma once
// The coupler's facts as the user reads them, in one place for the window and the command-line
// tool: the state beside the coupler, its version, keepalive and watchdog behaviour, its default
// alias, the DHCP warning and the addresses filled in when DHCP is turned off. Texts only; colours belong to
// the window, which picks one per StatusTone.

#include "common/DeviceTexts.h"
#include "coupler/TarvekStatus.h"

#include <QString>

#include <optional>
#include <vector>

namespace tarvek {

class Tarvek;

namespace couplertexts {

// ---- the state beside the coupler (Offline Mode overrides what the device last reported)

// How a state looks: the window gives each tone its colour.
enum class StatusTone {
    neutral,  // offline work, an unknown code: grey
    pending,  // initializing, waiting for a configuration: orange
    good,     // operation OK: green
    fault,    // suspended, slot mismatch: red
    watchdog, // the Modbus watchdog ran out: purple
};

QString statusText(const Tarvek& coupler); // "Operation OK", "Offline Mode"
StatusTone statusTone(const Tarvek& coupler);

// ---- the version

// As the window's configuration card shows it: "1.2.3", or "1.2.3_beta" with the pre-release part
// trimmed (no "_" without one).
QString cardVersionText(const Tarvek& coupler);
// As the tool, the compare and the fleet print it: "v1.2.3", or "v1.2.3-beta".
QString showVersionText(const Tarvek& coupler);
// As the system configuration screen and `tarvek system` show it: "1.2.3_beta" with the
// pre-release part up to its first NUL; the "_" is always written.
QString systemVersionText(const Tarvek& coupler);

// ---- keepalive and watchdog

QString keepaliveText(const Tarvek& coupler);    // "30 seconds"
QString linkDownText(LinkDownBehavior behavior); // "Disable Outputs"

// The watchdog choices of the system configuration screen, in its order.
struct LinkDownChoice {
    LinkDownBehavior value;
    QString name;     // linkDownName: "disableOutputs"
    QString title;    // "Disable outputs"
    QString subtitle; // "All outputs will be turned off"
};
const std::vector<LinkDownChoice>& linkDownChoices();
// The choice's title; empty for a value that is no choice.
QString linkDownTitle(LinkDownBehavior behavior);

// ---- the alias a coupler has when none is set (and offline work shows)

inline const QString& defaultAlias = devicetexts::defaultAlias;

// ---- configuring a coupler that uses DHCP

inline const QString dhcpWarningTitle =
    QStringLiteral(QT_TRANSLATE_NOOP("couplertexts", "DHCP Configuration Warning"));
inline const QString dhcpWarningText = QStringLiteral(QT_TRANSLATE_NOOP(
    "couplertexts", "Device is currently configured for DHCP instead of a static IP address."));
inline const QString dhcpWarningRisk = QStringLiteral(
    QT_TRANSLATE_NOOP("couplertexts", "This may cause connectivity issues after device restart."));

// ---- DHCP turned off

// The static addresses that replace a link-local one when DHCP is turned off (what DHCP left behind
// when no server answered is no address to keep).
struct StaticAddress {
    QString ip, subnet, gateway;
};
// The defaults when `ip` is link-local; none otherwise.
std::optional<StaticAddress> addressAfterDhcpOff(const QString& ip);
// The tool's notice when the defaults are used and not every address was given as an option.
QString dhcpOffDefaultsNotice(const StaticAddress& used);

} // namespace couplertexts
} // namespace tarvek
