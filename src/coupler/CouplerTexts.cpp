#include "coupler/CouplerTexts.h"

#include "common/DeviceTexts.h"

#include "coupler/CouplerCfgValidators.h"
#include "coupler/Tarvek.h"

namespace tarvek::couplertexts {

QString statusText(const Tarvek& c) {
    if (c.context == ContextOptions::offlineMode)
        return QStringLiteral("Offline Mode");
    switch (c.status) {
    case TarvekStatus::initializing:
        return QStringLiteral("Initializing");
    case TarvekStatus::waitingConfig:
        return QStringLiteral("Waiting Configuration");
    case TarvekStatus::operationOk:
        return QStringLiteral("Operation OK");
    case TarvekStatus::suspended:
        return QStringLiteral("Suspended");
    case TarvekStatus::wdtReached:
        return QStringLiteral("Watchdog Timeout");
    case TarvekStatus::slotMismatch:
        return QStringLiteral("Slot Mismatch");
    }
    return QStringLiteral("Unknown Status");
}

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

QString cardVersionText(const Tarvek& c) {
    return devicetexts::listText(c.versionMajor, c.versionMinor, c.versionPatch, c.preRelease);
}

QString showVersionText(const Tarvek& c) {
    return devicetexts::releaseText(c.versionMajor, c.versionMinor, c.versionPatch, c.preRelease);
}

QString systemVersionText(const Tarvek& c) {
    return devicetexts::dialogText(c.versionMajor, c.versionMinor, c.versionPatch, c.preRelease);
}

QString keepaliveText(const Tarvek& c) {
    return QString::number(c.connectionTimeoutMs / 1000) + QStringLiteral(" seconds");
}

QString linkDownText(LinkDownBehavior b) {
    switch (b) {
    case LinkDownBehavior::disableOutputs:
        return QStringLiteral("Disable Outputs");
    case LinkDownBehavior::holdLastState:
        return QStringLiteral("Hold Last State");
    case LinkDownBehavior::stopMode:
        return QStringLiteral("Analog Timeout Value");
    }
    return QStringLiteral("Unknown");
}

const std::vector<LinkDownChoice>& linkDownChoices() {
    static const std::vector<LinkDownChoice> choices{
        {LinkDownBehavior::disableOutputs, linkDownName(LinkDownBehavior::disableOutputs),
         QStringLiteral("Disable outputs"), QStringLiteral("All outputs will be turned off")},
        {LinkDownBehavior::holdLastState, linkDownName(LinkDownBehavior::holdLastState),
         QStringLiteral("Hold last state"), QStringLiteral("Outputs maintain their last known values")},
        {LinkDownBehavior::stopMode, linkDownName(LinkDownBehavior::stopMode),
         QStringLiteral("Set Analog Timeout Values"),
         QStringLiteral("Digital outputs held, \nAnalog outputs set to timeout values as configured")},
    };
    return choices;
}

QString linkDownTitle(LinkDownBehavior b) {
    for (const LinkDownChoice& c : linkDownChoices())
        if (c.value == b)
            return c.title;
    return QString();
}

std::optional<StaticAddress> addressAfterDhcpOff(const QString& ip) {
    if (!couplercfg::isLinkLocal(ip))
        return std::nullopt;
    return StaticAddress{couplercfg::staticIpDefault, couplercfg::staticSubnetDefault,
                         couplercfg::staticGatewayDefault};
}

QString dhcpOffDefaultsNotice(const StaticAddress& used) {
    return QStringLiteral("DHCP off with a link-local address: the static defaults %1 / %2 / %3 are "
                          "used where --ip, --subnet or --gateway is not given")
        .arg(used.ip, used.subnet, used.gateway);
}

} // namespace tarvek::couplertexts
