/*
 * Turns the coupler's fields and enum values into the wording and tone shown to the user, without
 * changing the coupler. Status text and tone are chosen by two parallel switches that both let
 * offline mode win, so a new status needs a case in each. The watchdog choices live in one table
 * that also serves the title lookup, and the last two functions supply and announce the static
 * addresses used once DHCP is off.
 */
#include "coupler/CouplerTexts.h"

#include "common/DeviceTexts.h"

#include "coupler/CouplerCfgValidators.h"
#include "coupler/Tarvek.h"

// The texts the window shows are marked for its translation (QT_TRANSLATE_NOOP, context
// "couplertexts"); the window translates them where it shows them, the tool prints them as they are.

namespace tarvek::couplertexts {

// Offline mode is tested before the status, so a status left from an earlier connection is not
// shown. QT_TRANSLATE_NOOP only marks the text for extraction and yields it unchanged, so the
// result is the English source text, which also serves as the lookup key for the translation.
QString statusText(const Tarvek& c) {
    if (c.context == ContextOptions::offlineMode)
        return QStringLiteral(QT_TRANSLATE_NOOP("couplertexts", "Offline Mode"));
    switch (c.status) {
    case TarvekStatus::initializing:
        return QStringLiteral(QT_TRANSLATE_NOOP("couplertexts", "Initializing"));
    case TarvekStatus::waitingConfig:
        return QStringLiteral(QT_TRANSLATE_NOOP("couplertexts", "Waiting Configuration"));
    case TarvekStatus::operationOk:
        return QStringLiteral(QT_TRANSLATE_NOOP("couplertexts", "Operation OK"));
    case TarvekStatus::suspended:
        return QStringLiteral(QT_TRANSLATE_NOOP("couplertexts", "Suspended"));
    case TarvekStatus::wdtReached:
        return QStringLiteral(QT_TRANSLATE_NOOP("couplertexts", "Watchdog Timeout"));
    case TarvekStatus::slotMismatch:
        return QStringLiteral(QT_TRANSLATE_NOOP("couplertexts", "Slot Mismatch"));
    }
    // Reached when the status holds a value that matches none of the cases.
    return QStringLiteral(QT_TRANSLATE_NOOP("couplertexts", "Unknown Status"));
}

// Must stay in step with statusText: a status missing here falls through to neutral, the same tone
// as offline work.
StatusTone statusTone(const Tarvek& c) {
    if (c.context == ContextOptions::offlineMode)
        return StatusTone::neutral;
    switch (c.status) {
    case TarvekStatus::initializing:
    case TarvekStatus::waitingConfig:
        return StatusTone::pending;
    case TarvekStatus::operationOk:
        return StatusTone::good;
    case TarvekStatus::suspended:
    case TarvekStatus::slotMismatch:
        return StatusTone::fault;
    case TarvekStatus::wdtReached:
        return StatusTone::watchdog;
    }
    return StatusTone::neutral;
}

// The three version functions pass the same four fields and differ only in the devicetexts
// formatter, so a change of format belongs there.
QString cardVersionText(const Tarvek& c) {
    return devicetexts::listText(c.versionMajor, c.versionMinor, c.versionPatch, c.preRelease);
}

QString showVersionText(const Tarvek& c) {
    return devicetexts::releaseText(c.versionMajor, c.versionMinor, c.versionPatch, c.preRelease);
}

QString systemVersionText(const Tarvek& c) {
    return devicetexts::dialogText(c.versionMajor, c.versionMinor, c.versionPatch, c.preRelease);
}

// The field is in milliseconds: 30000 gives "30 seconds".
QString keepaliveText(const Tarvek& c) {
    return QString::number(c.connectionTimeoutMs / 1000) + QStringLiteral(" seconds");
}

// These short labels are separate from the titles in linkDownChoices: stopMode reads "Analog
// Timeout Value" here and "Set Analog Timeout Values" there. A new behaviour needs an entry in
// both places.
QString linkDownText(LinkDownBehavior b) {
    switch (b) {
    case LinkDownBehavior::disableOutputs:
        return QStringLiteral(QT_TRANSLATE_NOOP("couplertexts", "Disable Outputs"));
    case LinkDownBehavior::holdLastState:
        return QStringLiteral(QT_TRANSLATE_NOOP("couplertexts", "Hold Last State"));
    case LinkDownBehavior::stopMode:
        return QStringLiteral(QT_TRANSLATE_NOOP("couplertexts", "Analog Timeout Value"));
    }
    return QStringLiteral(QT_TRANSLATE_NOOP("couplertexts", "Unknown"));
}

const std::vector<LinkDownChoice>& linkDownChoices() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // returned reference.
    static const std::vector<LinkDownChoice> choices{
        {LinkDownBehavior::disableOutputs, linkDownName(LinkDownBehavior::disableOutputs),
         QStringLiteral(QT_TRANSLATE_NOOP("couplertexts", "Disable outputs")),
         QStringLiteral(QT_TRANSLATE_NOOP("couplertexts", "All outputs will be turned off"))},
        {LinkDownBehavior::holdLastState, linkDownName(LinkDownBehavior::holdLastState),
         QStringLiteral(QT_TRANSLATE_NOOP("couplertexts", "Hold last state")),
         QStringLiteral(QT_TRANSLATE_NOOP("couplertexts", "Outputs maintain their last known values"))},
        {LinkDownBehavior::stopMode, linkDownName(LinkDownBehavior::stopMode),
         QStringLiteral(QT_TRANSLATE_NOOP("couplertexts", "Set Analog Timeout Values")),
         QStringLiteral(QT_TRANSLATE_NOOP(
             "couplertexts", "Digital outputs held, \nAnalog outputs set to timeout values as configured"))},
    };
    return choices;
}

QString linkDownTitle(LinkDownBehavior b) {
    for (const LinkDownChoice& c : linkDownChoices())
        if (c.value == b)
            return c.title;
    // A value outside the table gives an empty string, where linkDownText would answer "Unknown".
    return QString();
}

std::optional<StaticAddress> addressAfterDhcpOff(const QString& ip) {
    if (!couplercfg::isLinkLocal(ip))
        return std::nullopt;
    return StaticAddress{couplercfg::staticIpDefault, couplercfg::staticSubnetDefault,
                         couplercfg::staticGatewayDefault};
}

QString dhcpOffDefaultsNotice(const StaticAddress& used) {
    // Passing all three strings in one arg call fills the places in a single pass, so a "%"
    // sequence inside an address text is not taken for a place marker.
    return QStringLiteral("DHCP off with a link-local address: the static defaults %1 / %2 / %3 are "
                          "used where --ip, --subnet or --gateway is not given")
        .arg(used.ip, used.subnet, used.gateway);
}

} // namespace tarvek::couplertexts
