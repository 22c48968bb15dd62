/*
 * Reads and writes the header that cuts a Modbus TCP byte stream into frames.
 */
#include "link/Mbap.h"

#include "common/Bytes.h"

namespace tarvek {

MbapParse parseMbapHeader(const QByteArray& buffer, int maxLength) {
    MbapParse r;
    if (buffer.size() < MbapHeader::size)
        return r;
    r.header.transactionId = bytes::u16be(buffer, 0);
    r.header.protocolId = bytes::u16be(buffer, 2);
    r.header.length = bytes::u16be(buffer, 4);
    r.header.unitId = bytes::u8(buffer, 6);
    // The length is judged before the wait for the rest, so a bad one is reported at once. A
    // length of 6 needs 12 bytes in the buffer. The protocol identifier is not checked here.
    if (r.header.length < MbapHeader::minLength || r.header.length > maxLength)
        r.status = MbapParse::Status::badLength;
    else if (buffer.size() < r.header.frameSize())
        r.status = MbapParse::Status::frameIncomplete;
    else
        r.status = MbapParse::Status::frameComplete;
    return r;
}

void appendMbapHeader(QByteArray& out, const MbapHeader& header) {
    bytes::appendU16be(out, header.transactionId);
    bytes::appendU16be(out, header.protocolId);
    bytes::appendU16be(out, header.length);
    out.append(char(header.unitId));
}

} // namespace tarvek
