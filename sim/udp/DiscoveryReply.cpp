/*
 * Builds the discovery reply from the current settings and status in one zeroed buffer of fixed
 * length. The address parsers here return an empty array for bad text instead of throwing, and put
 * copies nothing for an empty array, so an unreadable address leaves its field at zero.
 */
#include "sim/udp/DiscoveryReply.h"

#include "common/Bytes.h"

#include <QHostAddress>
#include <QStringList>

namespace tarvek::sim::udpreply {

QByteArray ipv4Bytes(const QString& text) {
    QHostAddress a;
    if (!a.setAddress(text) || a.protocol() != QAbstractSocket::IPv4Protocol)
        return {};
    const quint32 v = a.toIPv4Address();
    QByteArray b(4, '\0');
    for (int i = 0; i < 4; ++i)
        b[i] = char((v >> (24 - 8 * i)) & 0xFF);
    return b;
}

// SimUdpDevice also relies on the empty result: its start refuses a device whose MAC gives no
// bytes.
QByteArray macBytes(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 6)
        return {};
    QByteArray b;
    for (const QString& p : parts) {
        bool ok = false;
        const uint v = p.toUInt(&ok, 16);
        if (!ok || p.size() != 2 || v > 0xFF)
            return {};
        b.append(char(v));
    }
    return b;
}

namespace {
// Overwrites in place and never resizes d, so later offsets stay valid.
void put(QByteArray& d, int offset, const QByteArray& bytes, int maxLength) {
    const int n = std::min<int>(int(bytes.size()), maxLength);
    for (int i = 0; i < n; ++i)
        d[offset + i] = bytes[i];
}
} // namespace

QByteArray encode(const SimSettings& s, int status) {
    QByteArray d(length, '\0');
    const QByteArray macB = macBytes(s.mac);
    // Header: the protocol's first byte, the discovery code, the coupler's MAC.
    d[0] = char(0x45);
    d[1] = char(1);
    put(d, 2, macB, 6);

    // The header uses bytes 0 to 7, and 8 to 10 stay zero. The 179-byte block then ends right
    // before the status byte, as 11 + 179 = 190.
    const int b = blockOffset;
    put(d, b + ip, ipv4Bytes(s.ip), 4);
    put(d, b + subnet, ipv4Bytes(s.subnet), 4);
    put(d, b + gateway, ipv4Bytes(s.gateway), 4);
    bytes::putU16le(d, b + port, quint32(s.port));
    d[b + dhcp] = char(s.dhcp ? 1 : 0);
    d[b + version] = char(s.versionMajor & 0xFF);
    d[b + version + 1] = char(s.versionMinor & 0xFF);
    d[b + version + 2] = char(s.versionPatch & 0xFF);
    put(d, b + preRelease, s.preRelease.toLatin1(), textLength);
    d[b + linkDown] = char(s.linkDownBehavior & 0xFF);
    if (s.alias.isEmpty())
        d[b + alias] = char(0xFF);
    else
        put(d, b + alias, s.alias.toLatin1(), textLength);
    put(d, b + mac, macB, 6);
    // Lowest byte first: 5000 ms is 0x1388 and goes out as 88 13 00 00.
    for (int i = 0; i < 4; ++i)
        d[b + timeout + i] = char((s.connectionTimeoutMs >> (8 * i)) & 0xFF);
    d[statusOffset] = char(status & 0xFF);
    return d;
}

} // namespace tarvek::sim::udpreply
