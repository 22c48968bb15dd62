// The Modbus TCP header reader shared by the client's and the simulator's frame cutters.

#include "link/Mbap.h"

#include <gtest/gtest.h>

using namespace tarvek;
using Status = MbapParse::Status;

namespace {

// Takes ints so that bytes above 0x7F, such as 0xFF, can stand in a braced list without a cast; a
// list of plain char would reject them as narrowing.
QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

struct Case {
    const char* name;
    QByteArray buffer;
    int maxLength;
    Status status;
    int length; // expected length field (not looked at for headerIncomplete)
};

TEST(MbapHeader, CutsTheStreamAtTheLengthField) {
    const int any = MbapHeader::maxLength;
    // The length field counts the unit id and all that follows it, so a whole frame is 6 + length
    // bytes: length 4 covers unit, function code and two data bytes, 10 in all. Below 2 there is
    // no room for a function code. The limit is inclusive: with 2 + 1024, 0x0402 (1026) passes and
    // 0x0403 (1027) is refused.
    const Case cases[] = {
        {"empty buffer", {}, any, Status::headerIncomplete, 0},
        {"six bytes", bytesOf({0, 1, 0, 0, 0, 2}), any, Status::headerIncomplete, 0},
        {"length 0", bytesOf({0, 1, 0, 0, 0, 0, 1}), any, Status::badLength, 0},
        {"length 1", bytesOf({0, 1, 0, 0, 0, 1, 1, 3}), any, Status::badLength, 1},
        {"length above the limit", bytesOf({0, 1, 0, 0, 0x04, 0x03, 1}), 2 + 1024, Status::badLength, 1027},
        {"length at the limit, data missing", bytesOf({0, 1, 0, 0, 0x04, 0x02, 1}), 2 + 1024,
         Status::frameIncomplete, 1026},
        {"largest length field taken without a limit", bytesOf({0, 1, 0, 0, 0xFF, 0xFF, 1}), any,
         Status::frameIncomplete, 0xFFFF},
        {"header only, function code missing", bytesOf({0, 1, 0, 0, 0, 2, 1}), any, Status::frameIncomplete,
         2},
        {"exact fit, no data", bytesOf({0, 1, 0, 0, 0, 2, 1, 0x49}), any, Status::frameComplete, 2},
        {"exact fit with data", bytesOf({0, 1, 0, 0, 0, 4, 1, 0x03, 0xAA, 0xBB}), any, Status::frameComplete,
         4},
        {"one data byte short", bytesOf({0, 1, 0, 0, 0, 4, 1, 0x03, 0xAA}), any, Status::frameIncomplete, 4},
        {"next frame already begun", bytesOf({0, 1, 0, 0, 0, 2, 1, 0x49, 0, 2}), any, Status::frameComplete,
         2},
        {"protocol id not 0 is still a frame", bytesOf({0, 1, 0x12, 0x34, 0, 2, 1, 0x49}), any,
         Status::frameComplete, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MbapParse r = parseMbapHeader(c.buffer, c.maxLength);
        EXPECT_EQ(r.status, c.status);
        // With six bytes the length field has arrived but the unit id has not, so the header still
        // counts as incomplete.
        if (c.status != Status::headerIncomplete) {
            EXPECT_EQ(r.header.length, c.length);
        }
    }
}

TEST(MbapHeader, ReadsEveryFieldAndWritesThemBack) {
    // Each field has its own value, so a swapped offset shows up, and 0xBE and 0xEF both have the
    // top bit set, which exposes sign extension. Length 3 is unit 0x11, function 0x57 and one data
    // byte: the frame is 6 + 3 = 9 bytes, the PDU 3 - 1 = 2.
    const QByteArray frame = bytesOf({0xBE, 0xEF, 0x12, 0x34, 0, 3, 0x11, 0x57, 0x01});
    const MbapParse r = parseMbapHeader(frame);
    ASSERT_EQ(r.status, Status::frameComplete);
    EXPECT_EQ(r.header.transactionId, 0xBEEF);
    EXPECT_EQ(r.header.protocolId, 0x1234);
    EXPECT_FALSE(r.header.isModbus());
    EXPECT_EQ(r.header.length, 3);
    EXPECT_EQ(r.header.unitId, 0x11);
    EXPECT_EQ(r.header.frameSize(), frame.size());
    EXPECT_EQ(r.header.pduSize(), 2);

    QByteArray written;
    appendMbapHeader(written, r.header);
    // The nonzero protocol id must also come back unchanged, not be normalised to 0.
    EXPECT_EQ(written, frame.left(MbapHeader::size));
}

} // namespace
