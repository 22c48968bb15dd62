/*
 * Converts between the simulator's settings and the fixed-layout system block. encode fills a
 * zeroed block field by field from SimSettings, and decode reads a written block back on top of
 * the current settings, checking the values it takes. The text parsers for IPv4 and MAC addresses
 * serve encode and report bad input by throwing, as decode does.
 */
#include "sim/SystemBlock.h"

#include "common/Bytes.h"

#include <QStringList>

#include <stdexcept>

namespace tarvek::sim {

namespace {

std::invalid_argument invalid(const QString& text) {
    return std::invalid_argument(text.toStdString());
}

QString ipText(const QByteArray& block, int offset) {
    // The casts to quint8 make a byte such as 0xC0 print as the number 192.
    return QStringLiteral("%1.%2.%3.%4")
        .arg(quint8(block[offset]))
        .arg(quint8(block[offset + 1]))
        .arg(quint8(block[offset + 2]))
        .arg(quint8(block[offset + 3]));
}

// The characters of a zero-padded text field, up to its first zero byte.
QString fieldText(const QByteArray& block, int offset) {
    const QByteArray field = block.mid(offset, SystemBlock::textLength);
    // A text that uses all 31 bytes has no zero byte; indexOf then gives -1 and the whole field is
    // the text.
    const qsizetype end = field.indexOf('\0');
    return QString::fromLatin1(end < 0 ? field : field.left(end));
}

// Writes only the characters and no terminator, so the block must already be zero there. The cut
// at 31 bytes leaves byte 49 after the pre-release text and byte 82 after the alias at zero.
void putText(QByteArray& block, int offset, const QString& text) {
    const QByteArray bytes = text.toLatin1().left(SystemBlock::textLength);
    block.replace(offset, bytes.size(), bytes);
}

void putBytes(QByteArray& block, int offset, const QByteArray& bytes) {
    block.replace(offset, bytes.size(), bytes);
}

} // namespace

QByteArray ipv4Bytes(const QString& text) {
    // split keeps empty parts, so "1.2.3." yields four parts and is refused below because the
    // empty last one is not a number.
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 4)
        throw invalid(QStringLiteral("not an IPv4 address: ") + text);
    QByteArray out;
    for (const QString& part : parts) {
        bool ok = false;
        const int v = part.toInt(&ok);
        if (!ok || v < 0 || v > 255)
            throw invalid(QStringLiteral("not an IPv4 address: ") + text);
        out.append(char(v));
    }
    return out;
}

QByteArray macBytes(const QString& text) {
    const QStringList parts = text.split(QLatin1Char(':'));
    if (parts.size() != 6)
        throw invalid(QStringLiteral("not a MAC address: ") + text);
    QByteArray out;
    for (const QString& part : parts) {
        bool ok = false;
        const int v = part.toInt(&ok, 16);
        // The length test refuses "a" and "0x1"; the range test is still needed for "-1", which
        // has two characters and parses as a negative number.
        if (!ok || part.size() != 2 || v < 0 || v > 255)
            throw invalid(QStringLiteral("not a MAC address: ") + text);
        out.append(char(v));
    }
    return out;
}

QByteArray SystemBlock::encode(const SimSettings& s) {
    // Starting from zeros fixes the bytes no field writes, among them everything from
    // reservedOffset on.
    QByteArray block(size, '\0');
    putBytes(block, ipOffset, ipv4Bytes(s.ip));
    putBytes(block, subnetOffset, ipv4Bytes(s.subnet));
    putBytes(block, gatewayOffset, ipv4Bytes(s.gateway));
    bytes::putU16le(block, portOffset, quint32(s.port));
    block[dhcpOffset] = char(s.dhcp ? 1 : 0);
    block[versionOffset] = char(s.versionMajor);
    block[versionOffset + 1] = char(s.versionMinor);
    block[versionOffset + 2] = char(s.versionPatch);
    putText(block, preReleaseOffset, s.preRelease);
    block[linkDownOffset] = char(s.linkDownBehavior);
    putText(block, aliasOffset, s.alias);
    putBytes(block, macOffset, macBytes(s.mac));
    bytes::putU32le(block, timeoutOffset, s.connectionTimeoutMs);
    return block;
}

SimSettings SystemBlock::decode(const QByteArray& block, const SimSettings& current) {
    if (block.size() != size)
        throw invalid(QStringLiteral("system block of %1 bytes, expected %2").arg(block.size()).arg(size));
    // Starting from the current settings is what preserves the MAC, the version and the
    // pre-release text, which are not read from the block. As s is a copy, a throw halfway leaves
    // the caller's settings unchanged.
    SimSettings s = current;
    s.ip = ipText(block, ipOffset);
    s.subnet = ipText(block, subnetOffset);
    s.gateway = ipText(block, gatewayOffset);
    s.port = bytes::u16le(block, portOffset);
    if (s.port == 0)
        throw invalid(QStringLiteral("port 0"));
    // Read as unsigned: where char is signed, 0xFF would become -1 and pass the test for values
    // above 1. The link-down code below is read the same way.
    const int dhcp = quint8(block[dhcpOffset]);
    if (dhcp > 1)
        throw invalid(QStringLiteral("DHCP flag %1").arg(dhcp));
    s.dhcp = dhcp == 1;
    const int linkDown = quint8(block[linkDownOffset]);
    if (linkDown > 2)
        throw invalid(QStringLiteral("link-down behaviour %1").arg(linkDown));
    s.linkDownBehavior = linkDown;
    s.alias = fieldText(block, aliasOffset);
    s.connectionTimeoutMs = bytes::u32le(block, timeoutOffset);
    return s;
}

} // namespace tarvek::sim
