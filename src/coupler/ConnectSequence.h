#pragma once
// The connect sequence of the device selection screen and the configure-device flow of the module
// configuration screen, as procedures that report every notice through a sink. Screens and the
// command-line tool call these; they only show the notices and react to the outcome.

#include "common/Notice.h"
#include "coupler/Tarvek.h"

#include <QByteArray>
#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace tarvek {

// Six bytes as "00:1a:2b:3c:4d:5e".
QString formatMac(const QByteArray& mac);

enum class ConnectOutcome {
    notConnected, // the status read could not reach the device (notice given)
    handedOver,   // every step ran; the screen takes over (onConnected)
};

// Steps from setting the address to handing over: status, slot IDs, address table and I/O
// configuration (unless the coupler waits for configuration or reports a mismatch), system block,
// status bits and register numbering. lookedUpMac: the six MAC bytes of a looked-up coupler.
QCoro::Task<ConnectOutcome> runConnectSequence(Tarvek& coupler, QString address, int port,
                                               std::optional<QByteArray> lookedUpMac, NoticeSink notify);

// The answer to "DHCP Configuration Warning".
enum class DhcpAnswer { continueWithDhcp, configureStaticIp, dismissed };

enum class ConfigureOutcome {
    sent,             // both blocks written, status read again
    openSystemConfig, // the user chose to configure a static address first; nothing sent
    cancelled,        // the DHCP question was dismissed; nothing sent
    failed,           // a notice in red says why
};

// "Configure": reads the system block, asks about DHCP when it is on, then sends the I/O
// configuration and the address table and reads the status again.
QCoro::Task<ConfigureOutcome>
handleConfigureDevice(Tarvek& coupler, std::function<QCoro::Task<DhcpAnswer>()> askDhcp, NoticeSink notify);

// The sending half of "Configure" (also used by "Send" on the I/O configuration screen).
QCoro::Task<ConfigureOutcome> performConfiguration(Tarvek& coupler, NoticeSink notify);

} // namespace tarvek
