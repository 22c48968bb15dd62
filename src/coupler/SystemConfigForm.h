#pragma once
// Saving the system configuration form: the texts and choices of the form go into the coupler
// object and the block is sent. The screen and the command-line tool validate with
// CouplerCfgValidators first and then call this.

#include "coupler/Tarvek.h"

#include <QString>

#include <QCoro/QCoroTask>

namespace tarvek::couplercfg {

struct SystemForm {
    QString alias, ip, subnet, gateway, keepalive;
    bool dhcpEnabled = false;
    LinkDownBehavior linkDown = LinkDownBehavior::disableOutputs;
};

// The network settings change when an address text differs from the coupler's or DHCP changes.
bool networkChanged(const Tarvek& coupler, const SystemForm& form);

// Writes the form into the coupler (alias, keepalive, link-down behaviour, DHCP, and the three
// addresses only when the network changed and DHCP is off) and sends the block. Completes with
// whether the network settings changed; throws when a value cannot be used, the write fails or
// the device could not be reached.
QCoro::Task<bool> saveSystemForm(Tarvek& coupler, SystemForm form);

} // namespace tarvek::couplercfg
