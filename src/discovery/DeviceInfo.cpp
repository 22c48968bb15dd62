/*
 * Decodes the fixed-length discovery reply into a DeviceInfo and turns such records into a map,
 * texts and log lines. parseDiscoveryReply checks the length once and then reads at fixed offsets.
 * Port, alias, suffix and MAC stay bytes in the record, and the text and number methods decode
 * them on each call, which renderDiscoveryResult relies on.
 */
#include "discovery/DeviceInfo.h"

#include "common/Bytes.h"
#include "common/DeviceTexts.h"
#include "discovery/UdpProtocol.h"

#include <stdexcept>

namespace tarvek {

namespace {
QByteArray upToFirstZero(const QByteArray& bytes) {
    const int zero = bytes.indexOf('\0');
    return zero < 0 ? bytes : bytes.left(zero);
}
} // namespace

QVariantMap DeviceInfo::toVariantMap() const {
    QVariantMap m;
    m[keyIp] = ip;
    m[keySubnet] = subnet;
    m[keyGateway] = gateway;
    m[keyPort] = port;
    // The DHCP value goes in as a one-byte list, not as a number, so readers of the map must take
    // it out as a QByteArray.
    m[keyDhcp] = QByteArray(1, char(dhcp));
    m[keyVerMajor] = verMajor;
    m[keyVerMinor] = verMinor;
    m[keyVerPatch] = verPatch;
    m[keyVerSuffix] = verSuffix;
    m[keyAlias] = alias;
    m[keyMac] = mac;
    if (status)
        m[keyStatus] = *status;
    return m;
}

QStringList DeviceInfo::keys() const {
    // Must name the same keys as toVariantMap. The order has to be given here because a
    // QVariantMap sorts its keys alphabetically.
    QStringList k{keyIp,       keySubnet,   keyGateway,   keyPort,  keyDhcp, keyVerMajor,
                  keyVerMinor, keyVerPatch, keyVerSuffix, keyAlias, keyMac};
    if (status)
        k << keyStatus;
    return k;
}

QString DeviceInfo::aliasText() const {
    // Latin-1 turns each byte into exactly one character, so no byte value can fail to decode.
    return QString::fromLatin1(upToFirstZero(alias));
}

QString DeviceInfo::suffixText() const {
    return QString::fromLatin1(upToFirstZero(verSuffix));
}

int DeviceInfo::portNumber() const {
    // A record that was never filled has no port bytes and gives 0 instead of a read past the end.
    if (port.size() < 2)
        return 0;
    // The bytes F6 01 give 0x01F6, which is 502.
    return bytes::u16le(port, 0);
}

QString DeviceInfo::macText() const {
    return macToText(mac);
}

QString ipv4Text(const QByteArray& bytes, int offset) {
    // Offset 11 needs bytes 11 to 14, so 15 bytes are enough and 14 throw.
    if (offset < 0 || offset + 4 > bytes.size())
        throw std::out_of_range("ipv4Text: offset " + std::to_string(offset) + " needs 4 bytes of " +
                                std::to_string(bytes.size()));
    return QStringLiteral("%1.%2.%3.%4")
        .arg(quint8(bytes[offset]))
        .arg(quint8(bytes[offset + 1]))
        .arg(quint8(bytes[offset + 2]))
        .arg(quint8(bytes[offset + 3]));
}

std::optional<DeviceInfo> parseDiscoveryReply(const QByteArray& d) {
    // Every offset below lies inside a datagram of exactly this length.
    if (d.size() != udp::discoveryReplyLength)
        return std::nullopt;
    DeviceInfo info;
    info.ip = ipv4Text(d, reply::ip);
    info.subnet = ipv4Text(d, reply::subnet);
    info.gateway = ipv4Text(d, reply::gateway);
    info.port = d.mid(reply::port, 2);
    info.dhcp = quint8(d[reply::dhcp]);
    info.verMajor = quint8(d[reply::verMajor]);
    info.verMinor = quint8(d[reply::verMinor]);
    info.verPatch = quint8(d[reply::verPatch]);
    // The suffix ends at its first 0 byte; a field without any 0 byte gives an empty suffix.
    const QByteArray suffix = d.mid(reply::suffix, reply::suffixLength);
    const int zero = suffix.indexOf('\0');
    info.verSuffix = zero < 0 ? QByteArray() : suffix.left(zero);
    // A first byte of 0xFF means that no alias is set; the default then gets a closing 0 byte,
    // where aliasText stops.
    if (quint8(d[reply::alias]) == 0xFF)
        info.alias = devicetexts::defaultAlias.toLatin1() + '\0';
    else
        info.alias = d.mid(reply::alias, reply::aliasLength);
    info.mac = d.mid(reply::mac, udp::macLength);
    const int status = quint8(d[reply::status]);
    // Both 0 and 0xFF count as not reported, and the status key is then absent from the map and
    // from keys().
    if (status != 0 && status != 0xFF)
        info.status = status;
    return info;
}

QStringList renderDiscoveryResult(const DiscoveryResult& result) {
    QStringList lines;
    lines << QStringLiteral("[DISCOVERY] Discovery result: %1 device(s)").arg(result.size());
    for (const auto& [n, d] : result) {
        const QString version = devicetexts::releaseText(d.verMajor, d.verMinor, d.verPatch, d.suffixText());
        // The texts from the device go in with one last arg call, which fills its places together,
        // so a "%1" inside an alias is not taken for a place to fill.
        lines << QStringLiteral(
                     "[DISCOVERY]   #%1 ip %2, subnet %3, gateway %4, port %5, dhcp %6, version %7, "
                     "alias \"%8\", mac %9, status %10")
                     .arg(n)
                     .arg(d.ip, d.subnet, d.gateway)
                     .arg(d.portNumber())
                     .arg(d.dhcp)
                     .arg(version, d.aliasText(), d.macText(),
                          d.status ? QString::number(*d.status) : QStringLiteral("none"));
    }
    return lines;
}

QString printableText(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // An escape character, 0x1B, becomes \x1b, while a letter such as é, 0xE9, lies above the
        // second range and is kept.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
            out += QStringLiteral("\\x%1").arg(unsigned(u), 2, 16, QLatin1Char('0'));
        else if (c.category() == QChar::Other_Format || c.isSurrogate())
            out += QStringLiteral("\\u{%1}").arg(unsigned(u), 4, 16, QLatin1Char('0'));
        else
            out += c;
    }
    return out;
}

} // namespace tarvek
