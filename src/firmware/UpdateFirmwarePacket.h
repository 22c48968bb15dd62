#pragma once
// One page of a firmware image as sent with function 0x56: a 9-byte little-endian header
// (data length, total length, checksum, page index, page count) and the page's bytes.

#include <QByteArray>

namespace tarvek {

struct UpdateFirmwarePacket {
    static constexpr int pageSize = 240;
    static constexpr int headerSize = 9;
    static constexpr int dataLengthOffset = 0;
    static constexpr int totalLengthOffset = 2;
    static constexpr int checksumOffset = 4;
    static constexpr int pageIndexOffset = 5;
    static constexpr int totalPagesOffset = 7;
    static constexpr int dataOffset = 9;

    int dataLength = 0;  // image bytes in this packet
    int totalLength = 0; // whole image length (the low 16 bits travel)
    int checksum = 0;    // sum of the page's bytes modulo 256
    int pageIndex = 0;   // 0-based
    int totalPages = 0;
    QByteArray data;

    // The packet bytes: 9 + dataLength long.
    QByteArray generatePacket() const;

    // Page arithmetic of an image.
    static int pagesFor(qsizetype imageLength);
    // The packet of one page (index 0 .. pagesFor - 1); std::out_of_range otherwise.
    static UpdateFirmwarePacket forPage(const QByteArray& image, int pageIndex);
    static int checksumOf(const QByteArray& bytes);
};

} // namespace tarvek
