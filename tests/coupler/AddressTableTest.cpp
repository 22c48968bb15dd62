/*
 * Checks how the coupler numbers the register blocks of its slots, packs them into the 480-byte
 * address table and reads such a table back. Stations come from buildStation, which already
 * numbers the blocks once; edits made to slotMapDescriptor afterwards stay unnumbered until
 * updateMbSlotsDescriptors runs again. The helpers record and table lay out device tables byte by
 * byte without using the coupler's own encoder, so reading is checked apart from writing. blocksOf
 * turns a slot's blocks into short strings, which makes the state before and after a read easy to
 * compare.
 */
#include "StationFixture.h"

#include "common/Errors.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

using namespace tarvek;

namespace {
// Builds one 16-byte record, low ID byte first. The slot number sits in byte 10, except in a
// status record (type 5), where it takes byte 5 and byte 10 stays 0; for other types byte 5
// carries the temperature option. pos is cut to its low byte, and bytes 11 to 15 stay 0.
QByteArray record(quint32 id, int regType, int slotIndex, int tempOptions = 0, int bpc = 1, int amount = 8,
                  int pos = 0, int channels = 8) {
    QByteArray r(16, '\0');
    for (int i = 0; i < 4; ++i)
        r[i] = char((id >> (8 * i)) & 0xFF);
    r[4] = char(regType);
    r[5] = char(regType == 5 ? slotIndex : tempOptions);
    r[6] = char(bpc);
    r[7] = char(amount);
    r[8] = char(pos);
    r[9] = char(channels);
    r[10] = char(regType == 5 ? 0 : slotIndex);
    return r;
}

// Joins the records and pads with zeros to 480 bytes, room for 30 records of 16. An empty list
// gives a table whose first ID is 0. Pass at most 30 records, or the padding length turns
// negative.
QByteArray table(std::initializer_list<QByteArray> records) {
    QByteArray t;
    for (const auto& r : records)
        t += r;
    t.append(QByteArray(480 - t.size(), '\0'));
    return t;
}

constexpr quint32 tk101 = 0x04A000E8, tk201 = 0x140400ED, tk401 = 0x346055EF;
} // namespace

TEST(AddressTable, NumberingAcrossSlots) {
    Tarvek coupler;
    buildStation(coupler, {"TK-101", "TK-202", "TK-401", "TK-501"});
    EXPECT_EQ(blocksOf(*coupler.slots[0]), QStringList{"MbRegTypes.inputStatus:0+8"});
    // Each register type counts from its own 0, so the coil block starts at 0 although slot 1
    // already holds 8 input bits.
    EXPECT_EQ(blocksOf(*coupler.slots[1]), QStringList{"MbRegTypes.coil:0+8"});
    const auto& ai = coupler.slots[2]->slotMapDescriptor;
    ASSERT_EQ(ai.size(), 2u);
    EXPECT_EQ(ai[0].regType, MbRegTypes::input);
    EXPECT_EQ(ai[0].posStart, 0);
    EXPECT_EQ(ai[1].ioType, SlotIoType::status);
    // Status blocks are numbered apart from the I/O blocks and start at 1000.
    EXPECT_EQ(ai[1].posStart, 1000);
    const auto& ao = coupler.slots[3]->slotMapDescriptor;
    EXPECT_EQ(ao[0].regType, MbRegTypes::holding);
    EXPECT_EQ(ao[0].posStart, 0);
    EXPECT_EQ(ao.back().posStart, 1010);
}

TEST(AddressTable, ChannelOffsetsAndStatusCounters) {
    Tarvek coupler;
    buildStation(coupler, {"TK-201", "TK-301"});
    // A coil block of 8 in each slot and a holding block of 4 in slot 2 after its coil block.
    ModbusDescriptor holding;
    holding.regType = MbRegTypes::holding;
    holding.ioType = SlotIoType::ioAO;
    holding.regAmount = 4;
    holding.channelNumber = 4;
    coupler.slots[1]->slotMapDescriptor = {coupler.slots[0]->slotMapDescriptor[0], holding};
    ModbusDescriptor status;
    status.ioType = SlotIoType::status;
    status.regType = MbRegTypes::inputStatus;
    status.statusRegisters.resize(12);
    coupler.slots[0]->slotMapDescriptor.push_back(status);
    coupler.slots[1]->slotMapDescriptor.push_back(status);
    // Renumbers after the manual edits. Coils run on from slot 1 (0+8) to slot 2 (8), while the
    // holding block is the first of its type and starts at 0.
    coupler.updateMbSlotsDescriptors();
    EXPECT_EQ(coupler.slots[1]->slotMapDescriptor[0].posStart, 8);
    EXPECT_EQ(coupler.slots[1]->slotMapDescriptor[1].posStart, 0);
    // Within a slot, a later block's channels begin where the earlier block's end, even when the
    // register types differ.
    EXPECT_EQ(coupler.slots[1]->slotMapDescriptor[1].channelSlotStartIndex,
              coupler.slots[1]->slotMapDescriptor[0].channelNumber);
    EXPECT_EQ(coupler.slots[0]->slotMapDescriptor[1].posStart, 1000);
    // The first status block has 12 status registers, so the next one starts at 1000 + 12.
    EXPECT_EQ(coupler.slots[1]->slotMapDescriptor[2].posStart, 1012);
}

TEST(AddressTable, GeneratedTableOrderAndFilters) {
    Tarvek coupler;
    buildStation(coupler, {"TK-401"});
    coupler.updateStatusBitDescIndex();
    const QByteArray t = coupler.generateMbDescriptorPayload();
    ASSERT_EQ(t.size(), 480);
    EXPECT_EQ(quint8(t[4]), 3) << "the input block first";
    EXPECT_EQ(quint8(t[16 + 4]), 5) << "then the status descriptor";
    EXPECT_EQ(quint8(t[16 + 5]), 1);
    EXPECT_EQ(t.mid(32), QByteArray(448, '\0')) << "the status-bit block itself is not written";

    // inputStatus at 999 is written, at 1000 not; posStart 300 goes out as its low byte 44.
    Tarvek plain;
    buildStation(plain, {"TK-101", "TK-101"});
    plain.slots[0]->slotMapDescriptor[0].posStart = 999;
    plain.slots[1]->slotMapDescriptor[0].posStart = 1000;
    QByteArray t2 = plain.generateMbDescriptorPayload();
    // Slot 2's record would fill bytes 16 to 31; at 1000 its block is left out and the bytes stay
    // zero.
    EXPECT_EQ(t2.mid(16, 16), QByteArray(16, '\0'));
    plain.slots[1]->slotMapDescriptor[0].posStart = 300;
    t2 = plain.generateMbDescriptorPayload();
    EXPECT_EQ(quint8(t2[16 + 8]), 44);
}

TEST(AddressTable, MoreThanThirtyRecordsAreRefusedBeforeAnythingIsSent) {
    Tarvek coupler;
    buildStation(coupler, {"TK-101"});
    // Block 0 is copied until there are 31, which would need 496 bytes in a table of 480.
    coupler.slots[0]->slotMapDescriptor.resize(31, coupler.slots[0]->slotMapDescriptor[0]);
    EXPECT_THROW(coupler.generateMbDescriptorPayload(), TarvekException);
}

TEST(AddressTable, ReadingTheDeviceTable) {
    struct Case {
        const char* name;
        QStringList station;
        QByteArray table;
        const char* error; // nullptr: accepted
        int additional;
        QStringList slot1Blocks; // after the read
    };
    // In "indexes 1,1,2" three records name two different slots, so one of the three attached
    // modules is additional. In the ID 0 case the counting pass skips the status record by its
    // type and still counts the module, but the rebuild stops at that ID and leaves slot 1 without
    // blocks.
    const Case cases[] = {
        {"first record 0", {"TK-101", "TK-201"}, table({}), nullptr, 2, {"MbRegTypes.inputStatus:0+8"}},
        {"indexes 1,1,2",
         {"TK-101", "TK-201", "TK-101"},
         table({record(tk101, 4, 1, 0, 1, 4, 10), record(tk101, 4, 1, 0, 1, 4, 14), record(tk201, 1, 2)}),
         nullptr,
         1,
         {"MbRegTypes.inputStatus:10+4", "MbRegTypes.inputStatus:14+4"}},
        {"status record skipped in both passes",
         {"TK-101"},
         table({record(tk101, 5, 1), record(tk101, 4, 1, 0, 1, 8, 3)}),
         nullptr,
         0,
         {"MbRegTypes.inputStatus:3+8"}},
        {"status record with id 0 ends only the rebuild",
         {"TK-101"},
         table({record(0, 5, 1), record(tk101, 4, 1, 0, 1, 8, 3)}),
         nullptr,
         0,
         {}},
        {"more configured than attached",
         {"TK-101"},
         table({record(tk101, 4, 1), record(tk201, 1, 2)}),
         "Exception: Number of configured modules 2 exceeds attached modules 1",
         0,
         {"MbRegTypes.inputStatus:0+8"}},
        {"other module",
         {"TK-201"},
         table({record(tk101, 4, 1)}),
         "Exception: Attached modules do not match configuration",
         0,
         {"MbRegTypes.coil:0+8"}},
        {"register type 6",
         {"TK-101"},
         table({record(tk101, 4, 1), record(tk101, 6, 1)}),
         "Malformed",
         0,
         {"MbRegTypes.inputStatus:0+8"}},
        {"temperature option 3", {"TK-401"}, table({record(tk401, 3, 1, 3, 2, 4, 0, 4)}), "Malformed", 0, {}},
    };
    for (const auto& c : cases) {
        Tarvek coupler;
        buildStation(coupler, c.station);
        const QStringList before = blocksOf(*coupler.slots[0]);
        testsupport::LogCapture log;
        if (c.error) {
            try {
                coupler.applyModbusDescriptors(c.table);
                ADD_FAILURE() << c.name << ": accepted";
            } catch (const TarvekException& e) {
                EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromLatin1(c.error)))
                    << c.name << ": " << e.what();
            }
            // Refusals are compared with the blocks from before the call, so slot1Blocks matters
            // only for accepted rows. In "register type 6" the first record is valid, which shows
            // that nothing is applied before the whole table has been checked.
            EXPECT_EQ(blocksOf(*coupler.slots[0]), before) << c.name << ": a refused table changes nothing";
            continue;
        }
        coupler.applyModbusDescriptors(c.table);
        EXPECT_EQ(coupler.additionalModules, c.additional > 0) << c.name;
        EXPECT_EQ(coupler.additionalModulesCount, c.additional) << c.name;
        // An empty slot1Blocks means "not compared", except in the one accepted case where an
        // empty slot is the expected result.
        if (!c.slot1Blocks.isEmpty() || QString::fromLatin1(c.name).contains("ends only")) {
            EXPECT_EQ(blocksOf(*coupler.slots[0]), c.slot1Blocks) << c.name;
        }
    }
}

TEST(AddressTable, UnconfiguredDeviceChangesNothing) {
    Tarvek coupler;
    buildStation(coupler, {"TK-101"});
    testsupport::LogCapture log;
    // An ID of FFFFFFFF in the first record ends the read with a log line instead of an exception,
    // and the attached module is not counted as additional.
    coupler.applyModbusDescriptors(table({record(0xFFFFFFFF, 0, 0)}));
    EXPECT_TRUE(log.contains("Not configured"));
    EXPECT_EQ(blocksOf(*coupler.slots[0]), QStringList{"MbRegTypes.inputStatus:0+8"});
    EXPECT_FALSE(coupler.additionalModules);
}
