/*
 * Moves the system settings between a coupler and an editable form. SystemForm::from copies them
 * out, validate gives one message per checked field, and saveSystemForm puts the form back on the
 * coupler and sends the block through setSystemConfig. Saving does not call validate, so that is
 * up to the caller.
 */
#include "coupler/SystemConfigForm.h"

#include "common/Errors.h"
#include "coupler/CouplerCfgValidators.h"

namespace tarvek::couplercfg {

SystemForm SystemForm::from(const Tarvek& coupler) {
    // The form holds whole seconds: 1500 ms is shown as "1".
    return SystemForm{coupler.alias,
                      coupler.ip,
                      coupler.subnet,
                      coupler.gateway,
                      QString::number(coupler.connectionTimeoutMs / 1000),
                      coupler.dhcp == 1,
                      coupler.linkDownBehavior};
}

bool SystemFormCheck::ok() const {
    return failures().isEmpty();
}

QStringList SystemFormCheck::failures() const {
    // An empty message means the field passed. The pointers refer to this object's own members, so
    // no text is copied.
    const std::pair<QString, const QString*> fields[] = {
        {QStringLiteral("Device Alias"), &alias},
        {QStringLiteral("IP Address"), &ip},
        {QStringLiteral("Subnet Mask"), &subnet},
        {QStringLiteral("Gateway"), &gateway},
        {QStringLiteral("TCP Keepalive Interval"), &keepalive},
    };
    QStringList out;
    for (const auto& [field, message] : fields)
        if (!message->isEmpty())
            out << QStringLiteral("%1: %2").arg(field, *message);
    return out;
}

SystemFormCheck validate(const SystemForm& form) {
    return SystemFormCheck{validateAlias(form.alias), validateIp(form.ip, form.dhcpEnabled),
                           validateSubnet(form.subnet, form.dhcpEnabled),
                           validateGateway(form.gateway, form.dhcpEnabled),
                           validateKeepalive(form.keepalive)};
}

bool networkChanged(const Tarvek& coupler, const SystemForm& form) {
    // Any dhcp value other than 1 counts as off, as in SystemForm::from.
    return form.ip != coupler.ip || form.subnet != coupler.subnet || form.gateway != coupler.gateway ||
           form.dhcpEnabled != (coupler.dhcp == 1);
}

QCoro::Task<bool> saveSystemForm(Tarvek& coupler, SystemForm form) {
    // Compared before the fields are overwritten; afterwards the difference would be gone.
    const bool changed = networkChanged(coupler, form);
    bool ok = false;
    // Parsed before the first assignment, so a bad number leaves the coupler untouched.
    const int seconds = form.keepalive.trimmed().toInt(&ok, 10);
    if (!ok)
        throw TarvekException(QStringLiteral("Invalid keepalive value: ") + form.keepalive);

    coupler.alias = form.alias;
    coupler.connectionTimeoutSec(seconds);
    coupler.linkDownBehavior = form.linkDown;
    coupler.dhcp = form.dhcpEnabled ? 1 : 0;
    // With DHCP on, the typed addresses are ignored and the coupler keeps its own.
    if (changed && !form.dhcpEnabled) {
        coupler.ip = form.ip;
        coupler.subnet = form.subnet;
        coupler.gateway = form.gateway;
    }
    auto setSystemConfigTask = coupler.setSystemConfig();
    co_await setSystemConfigTask;
    // setSystemConfig only logs when no connection could be made; that is not a save.
    if (!coupler.isConnected)
        throw TarvekException(QStringLiteral("Failed to connect to device at ") + coupler.ip);
    // Tells whether the network settings changed, not whether the save worked; failures are
    // thrown.
    co_return changed;
}

} // namespace tarvek::couplercfg
