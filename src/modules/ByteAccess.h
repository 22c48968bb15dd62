/*
 * Reads and overwrites single bytes and little-endian 32-bit numbers in place. requireRange runs
 * before the array is touched, so a refused put changes nothing. The array never grows.
 */
#pragma once
// Checked access to bytes of a record: every read or write outside the array throws
// std::out_of_range with a message that names what was being read.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>

namespace tarvek::bytes {

// The end may equal the size: in 4 bytes, offset 0 with length 4 passes, while offset 1 throws and
// the message names bytes 1..4.
inline void requireRange(const QByteArray& data, qsizetype offset, qsizetype length, const char* what) {
    if (offset < 0 || length < 0 || offset + length > data.size()) {
        throw std::out_of_range(QStringLiteral("%1: bytes %2..%3 are outside the %4 bytes given")
                                    .arg(QLatin1String(what))
                                    .arg(offset)
                                    .arg(offset + length - 1)
                                    .arg(data.size())
                                    .toStdString());
    }
}

inline quint8 u8(const QByteArray& data, qsizetype offset, const char* what) {
    requireRange(data, offset, 1, what);
    return quint8(data[offset]);
}

inline quint32 u32le(const QByteArray& data, qsizetype offset, const char* what) {
    requireRange(data, offset, 4, what);
    // The quint8 step stops a byte above 127 from spreading its sign over the higher bytes.
    return quint32(quint8(data[offset])) | quint32(quint8(data[offset + 1])) << 8 |
           quint32(quint8(data[offset + 2])) << 16 | quint32(quint8(data[offset + 3])) << 24;
}

inline void putU8(QByteArray& data, qsizetype offset, qint64 value, const char* what) {
    requireRange(data, offset, 1, what);
    // Only the low 8 bits are kept: 300 is stored as 44, -1 as 255.
    data[offset] = char(quint8(value & 0xFF));
}

inline void putU32le(QByteArray& data, qsizetype offset, quint32 value, const char* what) {
    requireRange(data, offset, 4, what);
    for (int i = 0; i < 4; ++i)
        data[offset + i] = char(quint8((value >> (8 * i)) & 0xFF));
}

} // namespace tarvek::bytes
