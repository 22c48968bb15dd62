/*
 * Cuts a firmware image into pages and turns each into the bytes sent to the coupler. forPage
 * fills a packet with one page, its checksum and the totals of the whole image; generatePacket
 * then writes those fields into a header and appends the data.
 */
#include "firmware/UpdateFirmwarePacket.h"

#include "common/Bytes.h"

#include <stdexcept>
#include <string>

namespace tarvek {

QByteArray UpdateFirmwarePacket::generatePacket() const {
    if (dataLength != data.size())
        throw std::invalid_argument("Firmware packet: dataLength " + std::to_string(dataLength) +
                                    " differs from the " + std::to_string(data.size()) + " data bytes");
    QByteArray packet(headerSize, '\0');
    bytes::putU16le(packet, dataLengthOffset, dataLength);
    bytes::putU16le(packet, totalLengthOffset, totalLength);
    packet[checksumOffset] = char(quint8(checksum & 0xFF));
    bytes::putU16le(packet, pageIndexOffset, pageIndex);
    bytes::putU16le(packet, totalPagesOffset, totalPages);
    packet.append(data);
    return packet;
}

int UpdateFirmwarePacket::pagesFor(qsizetype imageLength) {
    // Rounds up: with 240-byte pages, 500 bytes give (500 + 239) / 240 = 3 pages, and 0 bytes give
    // 0.
    return int((imageLength + pageSize - 1) / pageSize);
}

int UpdateFirmwarePacket::checksumOf(const QByteArray& bytes) {
    unsigned sum = 0;
    for (char c : bytes)
        sum += quint8(c);
    // Keeps only the low byte: 0xFF + 0x02 = 257 gives 1.
    return int(sum & 0xFF);
}

UpdateFirmwarePacket UpdateFirmwarePacket::forPage(const QByteArray& image, int pageIndex) {
    if (image.size() > qsizetype(0xFFFF) * pageSize)
        throw std::out_of_range("Firmware image of " + std::to_string(image.size()) +
                                " bytes has more pages than the 16-bit page fields can number");
    const int pages = pagesFor(image.size());
    // An empty image has 0 pages, so even index 0 is refused.
    if (pageIndex < 0 || pageIndex >= pages)
        throw std::out_of_range("Firmware page " + std::to_string(pageIndex) + " is outside the image's " +
                                std::to_string(pages) + " pages");
    UpdateFirmwarePacket p;
    p.pageIndex = pageIndex;
    p.totalPages = pages;
    p.totalLength = int(image.size());
    // mid() stops at the end of the image, so the last page may be shorter: 20 bytes for an image
    // of 500.
    p.data = image.mid(qsizetype(pageIndex) * pageSize, pageSize);
    p.dataLength = int(p.data.size());
    p.checksum = checksumOf(p.data);
    return p;
}

} // namespace tarvek
