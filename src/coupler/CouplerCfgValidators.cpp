/*
 * Checks the typed values of the system configuration form, each validator testing its rules in
 * order and returning the message of the first one broken. The three address checks share one
 * helper and differ only in their messages.
 */
#include "coupler/CouplerCfgValidators.h"

#include "common/Ipv4.h"

#include <QRegularExpression>
#include <QStringList>

namespace tarvek::couplercfg {

QString validateAlias(const QString& text) {
    if (text.isEmpty())
        return QStringLiteral("Device alias cannot be empty");
    // Exactly 21 characters pass and 22 fail; size() counts UTF-16 units, so an emoji usually
    // takes two or more.
    if (text.size() > aliasMaxLength)
        return QStringLiteral("Alias exceeds maximum length of 21 characters");
    // The class also matches tabs and line breaks, not just the space character.
    static const QRegularExpression space(QStringLiteral("[\\s]"));
    if (space.match(text).hasMatch())
        return QStringLiteral("Device alias cannot contain spaces");
    return {};
}

namespace {
QString validateAddress(const QString& text, bool dhcpEnabled, const QString& emptyMsg,
                        const QString& badMsg) {
    // Tested first, so with DHCP on even an empty or malformed address is accepted.
    if (dhcpEnabled)
        return {};
    if (text.isEmpty())
        return emptyMsg;
    if (!isStrictIpv4(text))
        return badMsg;
    return {};
}
} // namespace

QString validateIp(const QString& text, bool dhcpEnabled) {
    return validateAddress(text, dhcpEnabled, QStringLiteral("IP address cannot be empty"),
                           QStringLiteral("Invalid IP address format"));
}

QString validateSubnet(const QString& text, bool dhcpEnabled) {
    return validateAddress(text, dhcpEnabled, QStringLiteral("Subnet mask cannot be empty"),
                           QStringLiteral("Invalid subnet mask format"));
}

QString validateGateway(const QString& text, bool dhcpEnabled) {
    return validateAddress(text, dhcpEnabled, QStringLiteral("Gateway cannot be empty"),
                           QStringLiteral("Invalid gateway format"));
}

QString validateKeepalive(const QString& text) {
    if (text.isEmpty())
        return QStringLiteral("Keepalive timeout cannot be empty");
    // An integer: optional sign and digits (what an integer parser accepts), nothing else.
    static const QRegularExpression integer(QStringLiteral("^[+-]?\\d+$"));
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, 10);
    // Both tests are needed: the pattern refuses surrounding spaces, which toLongLong skips, and
    // ok is false for digits beyond 64 bits. So "+30" passes and " 30" does not.
    if (!integer.match(text).hasMatch() || !ok)
        return QStringLiteral("Please enter a valid number");
    // Both ends are allowed: "0" and "36000" pass, "-1" and "36001" do not.
    if (v < 0 || v > keepaliveMaxSeconds)
        return QStringLiteral("Enter 0 to disable keepalive, or 1-36000 seconds");
    return {};
}

bool isLinkLocal(const QString& ip) {
    return ip.startsWith(QStringLiteral("169.254."));
}

} // namespace tarvek::couplercfg
