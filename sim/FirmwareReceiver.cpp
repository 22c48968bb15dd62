/*
 * Joins a firmware image from pages that have each passed their checks. A packet is decoded first,
 * where a wrong size throws; the page is then checked on its own, and after that against the
 * transfer in progress. A refusal leaves the stored state as it was, so the sender can offer the
 * page again and carry on from there.
 */
#include "sim/FirmwareReceiver.h"

#include "common/Bytes.h"

namespace tarvek::sim {

FirmwareReceiver::Page FirmwareReceiver::decode(const QByteArray& packet) {
    if (packet.size() < headerSize)
        throw Malformed(QStringLiteral("firmware packet of %1 bytes is shorter than its header")
                            .arg(packet.size())
                            .toStdString());
    Page p;
    p.dataLength = bytes::u16le(packet, 0);
    p.totalLength = bytes::u16le(packet, 2);
    p.checksum = quint8(packet[4]);
    p.pageIndex = bytes::u16le(packet, 5);
    p.totalPages = bytes::u16le(packet, 7);
    // The match is exact, so trailing bytes are refused as well as missing ones: 100 announced
    // data bytes need a packet of 109.
    if (packet.size() != headerSize + p.dataLength)
        throw Malformed(QStringLiteral("firmware packet of %1 bytes announces %2 data bytes")
                            .arg(packet.size())
                            .arg(p.dataLength)
                            .toStdString());
    p.data = packet.mid(headerSize);
    return p;
}

FirmwareReceiver::Verdict FirmwareReceiver::receive(const QByteArray& packet) {
    const Page p = decode(packet);
    auto refuse = [](const QString& why) { return Verdict{false, false, false, why}; };
    const QString where = QStringLiteral("page %1/%2").arg(p.pageIndex).arg(p.totalPages);

    int sum = 0;
    // Going through quint8 keeps bytes above 0x7F from counting as negative where char is signed.
    // Bytes FF and 02 sum to 257, of which the low byte, 1, is compared.
    for (char c : p.data)
        sum += quint8(c);
    if ((sum & 0xFF) != p.checksum)
        return refuse(where +
                      QStringLiteral(": checksum %1, data sums to %2").arg(p.checksum).arg(sum & 0xFF));
    if (p.totalPages < 1 || p.pageIndex >= p.totalPages)
        return refuse(where + QStringLiteral(": page index outside the page count"));
    if (p.dataLength < 1 || p.dataLength > pageSize)
        return refuse(where + QStringLiteral(": %1 data bytes").arg(p.dataLength));
    const bool last = p.pageIndex == p.totalPages - 1;
    if (!last && p.dataLength != pageSize)
        return refuse(where +
                      QStringLiteral(": %1 data bytes on a page that is not the last").arg(p.dataLength));
    // The length field has 16 bits, so the sum is cut the same way: 300 pages with 100 bytes on
    // the last make 71860, and the field must hold 6324.
    if (last && ((pageSize * (p.totalPages - 1) + p.dataLength) & 0xFFFF) != p.totalLength)
        return refuse(where + QStringLiteral(": pages add up to another length than %1").arg(p.totalLength));

    if (p.pageIndex == 0) {
        // A first page always starts a new transfer.
        m_parts.clear();
        // m_image is left alone here, so an earlier image stays readable until the new one is
        // complete.
        m_nextPage = 0;
        m_totalPages = p.totalPages;
        m_totalLength = p.totalLength;
    } else if (m_totalPages == 0) {
        return refuse(where + QStringLiteral(": no transfer started, expected page 0"));
    } else if (p.totalPages != m_totalPages || p.totalLength != m_totalLength) {
        return refuse(where + QStringLiteral(": page count or total length differs from page 0"));
    } else if (p.pageIndex == m_nextPage - 1 && packet == m_lastPage) {
        // Nothing is appended, or the image would hold the page twice. The last page can also be
        // repeated after completion, and imageComplete stays false for it.
        return Verdict{true, false, last, where + QStringLiteral(" again")};
    } else if (p.pageIndex != m_nextPage) {
        return refuse(where + QStringLiteral(": expected page %1").arg(m_nextPage));
    }

    m_parts.append(p.data);
    m_lastPage = packet;
    m_nextPage = p.pageIndex + 1;
    if (!last)
        return Verdict{true, false, false, where};
    m_image = m_parts;
    m_parts.clear();
    return Verdict{true, true, true,
                   where + QStringLiteral(", image of %1 bytes complete").arg(m_image.size())};
}

} // namespace tarvek::sim
