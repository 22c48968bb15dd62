/*
 * Builds and recognises the coupler's fixed-layout datagrams: header, command, six MAC bytes, then
 * the rest. It also renders bytes as text. The functions keep no state, so each result depends on
 * the arguments alone.
 */
#include "discovery/UdpProtocol.h"

#include <stdexcept>

namespace tarvek {

QHostAddress udp::groupAddress() {
    return QHostAddress(QString::fromLatin1(multicastGroup));
}

QByteArray discoveryRequest() {
    QByteArray d(udp::discoveryRequestLength, '\0');
    d[0] = char(udp::header);
    d[1] = char(udp::discovery);
    for (int i = 2; i < 8; ++i)
        d[i] = char(0xFF);
    return d; // bytes 8..10 stay 0: no payload
}

QByteArray generateMulticastMessage(const QByteArray& payload, int command, const QByteArray& mac) {
    if (mac.size() < udp::macLength)
        throw std::invalid_argument("generateMulticastMessage: the MAC needs six bytes, got " +
                                    std::to_string(mac.size()));
    if (payload.size() > 1)
        throw std::invalid_argument(
            "generateMulticastMessage: the datagram has room for one payload byte, got " +
            std::to_string(payload.size()));
    QByteArray d(udp::commandLength, '\0');
    d[0] = char(udp::header);
    // Only the low byte is sent: 258 would go out as 2.
    d[1] = char(command & 0xFF);
    for (int i = 0; i < udp::macLength; ++i)
        d[2 + i] = mac[i];
    d[8] = 1;
    // An empty payload leaves byte 11 at 0, the same datagram as a payload byte of 0.
    if (!payload.isEmpty())
        d[11] = payload[0];
    return d;
}

bool isRestartNotice(const QByteArray& datagram, const QByteArray& mac) {
    // The length is tested first so that the indexing below stays in range: 8 is 2 leading bytes
    // plus 6 of the MAC. Further bytes are ignored, and a MAC that is not six bytes long never
    // matches.
    return datagram.size() >= udp::restartNoticeMinLength && quint8(datagram[0]) == udp::header &&
           quint8(datagram[1]) == udp::restartNotice && mac.size() == udp::macLength &&
           datagram.mid(2, udp::macLength) == mac;
}

QString macToText(const QByteArray& mac) {
    QStringList parts;
    for (char c : mac)
        parts << QStringLiteral("%1").arg(quint8(c), 2, 16, QLatin1Char('0'));
    return parts.join(QLatin1Char(':'));
}

// The cast to quint8 keeps bytes from 0x80 up at two digits, 0xaa for example, where a signed char
// would be negative.
QString bytesToHexList(const QByteArray& bytes) {
    QStringList parts;
    for (char c : bytes)
        parts << QStringLiteral("0x%1").arg(quint8(c), 2, 16, QLatin1Char('0'));
    return parts.join(QLatin1Char(' '));
}

} // namespace tarvek
