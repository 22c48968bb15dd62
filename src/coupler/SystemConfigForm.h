#pragma once
// The system configuration form for the screen, the tool and the fleet: filled from the coupler
// (SystemForm::from), checked field by field (validate, with the rules of CouplerCfgValidators)
// and saved (saveSystemForm: the texts and choices go into the coupler object and the block is
// sent).

#include "coupler/Tarvek.h"

#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

namespace tarvek::couplercfg {

struct SystemForm {
    QString alias, ip, subnet, gateway, keepalive;
    bool dhcpEnabled = false;
    LinkDownBehavior linkDown = LinkDownBehavior::disableOutputs;

    // The form as the screen opens on the coupler (keepalive in whole seconds).
    static SystemForm from(const Tarvek& coupler);
};

// One result per field: the message under it, empty when the value is accepted.
struct SystemFormCheck {
    QString alias, ip, subnet, gateway, keepalive;

    bool ok() const;
    // "Device Alias: Device alias cannot be empty" for each refused field, in the form's order.
    QStringList failures() const;
};
SystemFormCheck validate(const SystemForm& form);

// The network settings change when an address text differs from the coupler's or DHCP changes.
bool networkChanged(const Tarvek& coupler, const SystemForm& form);

// Writes the form into the coupler (alias, keepalive, link-down behaviour, DHCP, and the three
// addresses only when the network changed and DHCP is off) and sends the block. Completes with
// whether the network settings changed; throws when a value cannot be used, the write fails or
// the device could not be reached.
QCoro::Task<bool> saveSystemForm(Tarvek& coupler, SystemForm form);

} // namespace tarvek::couplercfg
