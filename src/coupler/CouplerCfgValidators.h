#pragma once
// The checks of the system configuration form, free of widgets so that the page, its tests and
// a command-line front end share them. Each returns the message to show under the field, or an
// empty string when the value is accepted.

#include <QString>

namespace tarvek::couplercfg {

constexpr int aliasMaxLength = 21;
constexpr int keepaliveMaxSeconds = 36000;

QString validateAlias(const QString& text);
// The three address checks are skipped (empty result) while DHCP is on.
QString validateIp(const QString& text, bool dhcpEnabled);
QString validateSubnet(const QString& text, bool dhcpEnabled);
QString validateGateway(const QString& text, bool dhcpEnabled);
QString validateKeepalive(const QString& text);

// Addresses filled in when DHCP is turned off while the address field holds a link-local address.
inline const QString staticIpDefault = QStringLiteral("192.168.1.100");
inline const QString staticSubnetDefault = QStringLiteral("255.255.255.0");
inline const QString staticGatewayDefault = QStringLiteral("192.168.1.1");
bool isLinkLocal(const QString& ip); // starts with "169.254."

} // namespace tarvek::couplercfg
