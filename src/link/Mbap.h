#pragma once
// The Modbus TCP application header (MBAP) in front of every request and response: transaction
// identifier, protocol identifier (0 for Modbus), length and unit identifier, then the PDU
// (function code and data). The client and the simulator cut their byte streams with it.

#include <QByteArray>
#include <QtGlobal>

namespace tarvek {

struct MbapHeader {
    static constexpr int size = 7;
    // The length counts the unit identifier, the function code and the data: at least 2.
    static constexpr int minLength = 2;
    static constexpr int maxLength = 0xFFFF;

    quint16 transactionId = 0;
    quint16 protocolId = 0;
    quint16 length = 0;
    quint8 unitId = 0;

    // Bytes of the whole frame: the six in front of the counted ones, and those.
    qsizetype frameSize() const { return 6 + qsizetype(length); }
    // Bytes of the PDU: function code and data.
    int pduSize() const { return int(length) - 1; }
    bool isModbus() const { return protocolId == 0; }
};

struct MbapParse {
    enum class Status {
        headerIncomplete, // fewer than MbapHeader::size bytes: wait for more
        badLength,        // the length field is below 2 or above the limit: the stream cannot be cut
        frameIncomplete,  // the header is there, the rest of the frame is not yet
        frameComplete,    // the whole frame (header.frameSize() bytes) is at the front of the buffer
    };
    Status status = Status::headerIncomplete;
    MbapHeader header; // read for every status but headerIncomplete
};

// Reads the header at the front of buffer and tells whether a whole frame is there. maxLength:
// the largest length field the reader takes (the simulator's limit of request data; the client
// takes any).
MbapParse parseMbapHeader(const QByteArray& buffer, int maxLength = MbapHeader::maxLength);

// Appends the seven header bytes.
void appendMbapHeader(QByteArray& out, const MbapHeader& header);

} // namespace tarvek
