#include "coupler/CouplerTexts.h"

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
    QString v = QStringLiteral("%1.%2.%3").arg(c.versionMajor).arg(c.versionMinor).arg(c.versionPatch);
    const QString pre = c.preRelease.trimmed();
    if (!pre.isEmpty())
        v += QStringLiteral("_") + pre;
    return v;
}

QString showVersionText(const Tarvek& c) {
    QString t = QStringLiteral("v%1.%2.%3").arg(c.versionMajor).arg(c.versionMinor).arg(c.versionPatch);
    if (!c.preRelease.isEmpty())
        t += QLatin1Char('-') + c.preRelease;
    return t;
}

QString systemVersionText(const Tarvek& c) {
    const qsizetype nul = c.preRelease.indexOf(QChar(0));
    const QString pre = c.preRelease.left(nul >= 0 ? nul : c.preRelease.size());
    return QStringLiteral("%1.%2.%3_%4").arg(c.versionMajor).arg(c.versionMinor).arg(c.versionPatch).arg(pre);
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
