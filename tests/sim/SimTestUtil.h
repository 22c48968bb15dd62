#pragma once
// Small helpers of the simulator tests: request bytes and reply decoding.

#include "sim/SimCoupler.h"

#include <QByteArray>

#include <initializer_list>
#include <vector>

namespace simtest {

inline QByteArray bytes(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Big-endian 16-bit words.
inline QByteArray words(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values) {
        out.append(char((v >> 8) & 0xFF));
        out.append(char(v & 0xFF));
    }
    return out;
}

inline QByteArray readRequest() {
    return QByteArray(8, '\0');
}

// The exception code of a reply to fc, or -1 when it is a normal reply.
inline int exceptionOf(const tarvek::sim::SimCoupler::Reply& r, int fc) {
    if (r.pdu.size() == 2 && quint8(r.pdu[0]) == (fc | 0x80))
        return quint8(r.pdu[1]);
    return -1;
}

// The payload of a normal reply to fc (empty for an exception).
inline QByteArray payloadOf(const tarvek::sim::SimCoupler::Reply& r, int fc) {
    if (r.pdu.isEmpty() || quint8(r.pdu[0]) != fc)
        return {};
    return r.pdu.mid(1);
}

// The registers of a read-registers reply payload (byte count, then words).
inline std::vector<int> registersOf(const QByteArray& payload) {
    std::vector<int> out;
    for (int i = 1; i + 1 < payload.size(); i += 2)
        out.push_back((quint8(payload[i]) << 8) | quint8(payload[i + 1]));
    return out;
}

inline QByteArray readRegisters(int address, int count) {
    return words({address, count});
}

} // namespace simtest
