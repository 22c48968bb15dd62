#pragma once
// Reading and writing numbers in byte arrays: 8, 16 and 32 bits, big-endian (Modbus, the slot ID
// list) and little-endian (the coupler's records and blocks).
//
// Two forms of each reader and writer:
// - with a `what` argument: checked; a read or write outside the array throws std::out_of_range
//   with a message that names what was being read;
// - without it: for callers that have checked the length of the array already.

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <stdexcept>

namespace tarvek::bytes {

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

// ---- unchecked readers (the caller has made sure the bytes are there)

inline quint8 u8(const QByteArray& data, qsizetype offset) {
    return quint8(data[offset]);
}

inline quint16 u16be(const QByteArray& data, qsizetype offset) {
    return quint16(quint16(quint8(data[offset])) << 8 | quint8(data[offset + 1]));
}

inline quint16 u16le(const QByteArray& data, qsizetype offset) {
    return quint16(quint8(data[offset]) | quint16(quint8(data[offset + 1])) << 8);
}

inline quint32 u32be(const QByteArray& data, qsizetype offset) {
    return quint32(quint8(data[offset])) << 24 | quint32(quint8(data[offset + 1])) << 16 |
           quint32(quint8(data[offset + 2])) << 8 | quint32(quint8(data[offset + 3]));
}

inline quint32 u32le(const QByteArray& data, qsizetype offset) {
    return quint32(quint8(data[offset])) | quint32(quint8(data[offset + 1])) << 8 |
           quint32(quint8(data[offset + 2])) << 16 | quint32(quint8(data[offset + 3])) << 24;
}

// ---- checked readers

inline quint8 u8(const QByteArray& data, qsizetype offset, const char* what) {
    requireRange(data, offset, 1, what);
    return u8(data, offset);
}

inline quint16 u16be(const QByteArray& data, qsizetype offset, const char* what) {
    requireRange(data, offset, 2, what);
    return u16be(data, offset);
}

inline quint16 u16le(const QByteArray& data, qsizetype offset, const char* what) {
    requireRange(data, offset, 2, what);
    return u16le(data, offset);
}

inline quint32 u32be(const QByteArray& data, qsizetype offset, const char* what) {
    requireRange(data, offset, 4, what);
    return u32be(data, offset);
}

inline quint32 u32le(const QByteArray& data, qsizetype offset, const char* what) {
    requireRange(data, offset, 4, what);
    return u32le(data, offset);
}

// ---- unchecked writers (the array is long enough); only the low bits of value are written

inline void putU16be(QByteArray& data, qsizetype offset, quint32 value) {
    data[offset] = char(quint8((value >> 8) & 0xFF));
    data[offset + 1] = char(quint8(value & 0xFF));
}

inline void putU16le(QByteArray& data, qsizetype offset, quint32 value) {
    data[offset] = char(quint8(value & 0xFF));
    data[offset + 1] = char(quint8((value >> 8) & 0xFF));
}

inline void putU32le(QByteArray& data, qsizetype offset, quint32 value) {
    for (int i = 0; i < 4; ++i)
        data[offset + i] = char(quint8((value >> (8 * i)) & 0xFF));
}

// ---- checked writers

inline void putU8(QByteArray& data, qsizetype offset, qint64 value, const char* what) {
    requireRange(data, offset, 1, what);
    data[offset] = char(quint8(value & 0xFF));
}

inline void putU16be(QByteArray& data, qsizetype offset, quint32 value, const char* what) {
    requireRange(data, offset, 2, what);
    putU16be(data, offset, value);
}

inline void putU16le(QByteArray& data, qsizetype offset, quint32 value, const char* what) {
    requireRange(data, offset, 2, what);
    putU16le(data, offset, value);
}

inline void putU32le(QByteArray& data, qsizetype offset, quint32 value, const char* what) {
    requireRange(data, offset, 4, what);
    putU32le(data, offset, value);
}

// ---- appending to a frame that is being built

inline void appendU16be(QByteArray& out, quint32 value) {
    out.append(char(quint8((value >> 8) & 0xFF)));
    out.append(char(quint8(value & 0xFF)));
}

} // namespace tarvek::bytes
