// Register-map records: enums, the 16-byte address-table records in both directions, JSON
// forms, status-bit attachment and the coupler's own block.

#include "modules/CreateSlot.h"
#include "modules/ModbusDataStructure.h"
#include "modules/Slot.h"
#include "modules/StationNumbering.h"

#include "common/Errors.h"

#include <gtest/gtest.h>

using namespace tarvek;

namespace {

// QByteArray::fromHex skips characters that are not hex digits instead of failing, so a typo in a
// literal gives a shorter array and shows up as a size or content mismatch.
QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

TEST(MbEnums, TextFormsAndIndexes) {
    EXPECT_EQ(toText(MbRegTypes::coil), QStringLiteral("MbRegTypes.coil"));
    EXPECT_EQ(toText(MbRegTypes::statusReport), QStringLiteral("MbRegTypes.statusReport"));
    EXPECT_EQ(toText(SlotIoType::ioAO), QStringLiteral("SlotIoType.ioAO"));
    EXPECT_EQ(toText(TempOptions::unitAndDecimal), QStringLiteral("TempOptions.unitAndDecimal"));
    EXPECT_EQ(toText(MbFloatBehavior::iEEE754), QStringLiteral("MbFloatBehavior.iEEE754"));

    // The index is the number used in both the wire records and the JSON. These calls pin the last
    // valid index of MbRegTypes (5) and TempOptions (2), and the throws below pin the first one
    // past the end, so adding or reordering enumerators changes stored data as well as this test.
    EXPECT_EQ(enumFromIndex<MbRegTypes>(5), MbRegTypes::statusReport);
    EXPECT_EQ(enumFromIndex<TempOptions>(2), TempOptions::unitAndDecimal);
    EXPECT_THROW(enumFromIndex<MbRegTypes>(6), std::out_of_range);
    EXPECT_THROW(enumFromIndex<SlotIoType>(-1), std::out_of_range);
    EXPECT_THROW(enumFromIndex<TempOptions>(3), std::out_of_range);
    EXPECT_THROW(enumFromIndex<MbFloatBehavior>(3), std::out_of_range);
}

// The expected bytes follow the wire order: id in four bytes, lowest first, then regType,
// tempOptions, bytesPerChannel, regAmount, posStart, channelNumber and slotIndex in one byte each,
// then five zero bytes. That is 4 + 7 + 5 = 16.
TEST(ModbusDescriptorRecord, EncodesSixteenBytesTruncatingToEightBits) {
    ModbusDescriptor d;
    d.id = 0x346055EF;
    d.regType = MbRegTypes::input;
    d.tempOptions = TempOptions::unitAndDecimal;
    d.bytesPerChannel = 4;
    d.regAmount = 8;
    // 300 is 0x12C. Only 0x2C goes into the record, so a start position above 255 cannot be
    // recovered by decoding.
    d.posStart = 300; // low 8 bits only: 44
    d.channelNumber = 4;
    d.slotIndex = 3;
    d.regLengthBits = 16; // not on the wire
    EXPECT_EQ(d.generateMbTableMsg(), hex("ef556034"
                                          "03"
                                          "02"
                                          "04"
                                          "08"
                                          "2c"
                                          "04"
                                          "03"
                                          "0000000000"));
}

// The record carries neither ioType nor regLengthBits, so decoding derives both from the type
// byte. Types 0 and 4 both give ioDI with one bit, and none of the five types gives
// SlotIoType::status, so that kind does not survive a trip over the wire.
TEST(ModbusDescriptorRecord, DecodesAndDerivesKindAndWidth) {
    struct Case {
        int regType;
        SlotIoType ioType;
        int regLengthBits;
    };
    const Case cases[] = {{0, SlotIoType::ioDI, 1},
                          {1, SlotIoType::ioDO, 1},
                          {2, SlotIoType::ioAO, 16},
                          {3, SlotIoType::ioAI, 16},
                          {4, SlotIoType::ioDI, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.regType);
        QByteArray table(32, '\x55'); // the record sits at offset 16; reserved bytes are not read
        // Only the 11 meaningful bytes are built here. The five reserved bytes after them keep the
        // 0x55 filler, which shows that decoding does not insist on zeros there.
        const QByteArray rec = hex("e800a004") + char(c.regType) +
                               hex("01"
                                   "02"
                                   "04"
                                   "c8"
                                   "04"
                                   "02");
        // The replacement is as long as the range it replaces, so the table stays at 32 bytes.
        // Decoding from offset 0 by mistake would yield an id of 0x55555555.
        table.replace(16, rec.size(), rec);
        const ModbusDescriptor d = ModbusDescriptor::fromMbTableMsg(table, 16);
        EXPECT_EQ(d.id, 0x04A000E8u);
        EXPECT_EQ(d.regType, enumFromIndex<MbRegTypes>(c.regType));
        EXPECT_EQ(d.tempOptions, TempOptions::floatIEEE754);
        EXPECT_EQ(d.bytesPerChannel, 2);
        EXPECT_EQ(d.regAmount, 4);
        // The byte is 0xC8. Read through a signed char it would come out as -56, so the decoder
        // has to treat it as unsigned.
        EXPECT_EQ(d.posStart, 200);
        EXPECT_EQ(d.channelNumber, 4);
        EXPECT_EQ(d.slotIndex, 2);
        EXPECT_EQ(d.ioType, c.ioType);
        EXPECT_EQ(d.regLengthBits, c.regLengthBits);
        // This field is not in the record either, so it keeps its default after decoding.
        EXPECT_EQ(d.channelSlotStartIndex, 0);
    }

    // Raw view for dumps and checks, whatever the type byte says.
    const MbTableRecord raw = MbTableRecord::decode(hex("ffffffff"
                                                        "09"
                                                        "07"
                                                        "00000000000000000000"));
    // MbTableRecord holds plain numbers and accepts a type byte of 9. The range check comes one
    // step later, when the raw record is turned into a ModbusDescriptor, so a dump can still show
    // a record that the descriptor refuses.
    EXPECT_EQ(raw.id, 0xFFFFFFFFu);
    EXPECT_EQ(raw.regType, 9);
    EXPECT_THROW(ModbusDescriptor::fromMbTableRecord(raw), std::out_of_range);
    // Type 6 is the first value past statusReport (5). The next case keeps a valid type and puts 3
    // in the tempOptions byte, one past its last index, so each of the two bytes is checked on its
    // own.
    EXPECT_THROW(ModbusDescriptor::fromMbTableMsg(hex("01000000"
                                                      "06"
                                                      "00"
                                                      "00000000000000000000")),
                 std::out_of_range);
    EXPECT_THROW(ModbusDescriptor::fromMbTableMsg(hex("01000000"
                                                      "02"
                                                      "03"
                                                      "00000000000000000000")),
                 std::out_of_range);
    // Short input: a range error, never a read past the end.
    EXPECT_THROW(ModbusDescriptor::fromMbTableMsg(QByteArray(15, '\0')), std::out_of_range);
    // The array is longer than one record, but from offset 8 only 12 of its 20 bytes remain. The
    // length check must therefore count from the offset, not from the start of the array.
    EXPECT_THROW(ModbusDescriptor::fromMbTableMsg(QByteArray(20, '\0'), 8), std::out_of_range);
}

// The status record is also 16 bytes: id, regType, slotIndex, a two-byte bytesMask and an
// eight-byte bitsMask. In a8 08 the set bits are 3, 5, 7 and 11, which select those status bytes,
// and 05 0f 0f 0f are the bits used in each of them, in the same order.
TEST(StatusDescriptorRecord, EncodesAndDecodes) {
    auto slot = CreateSlot::createSlot(0x34608CE1); // TK-410
    slot->statusDescriptor.slotIndex = 2;
    const QByteArray rec = slot->statusDescriptor.generateStatusDescriptorMsg();
    EXPECT_EQ(rec, hex("e18c6034"
                       "05"
                       "02"
                       "a808"
                       "050f0f0f00000000"));
    EXPECT_EQ(StatusRegDescriptor::fromStatusDescriptorMsg(rec), slot->statusDescriptor);

    // Masks of another length (only a file can make them so): extra bytes dropped, missing ones zero.
    StatusRegDescriptor odd;
    odd.id = 1;
    odd.regType = MbRegTypes::statusReport;
    odd.bytesMask = hex("ff");
    odd.bitsMask = hex("0102030405060708090a");
    // Both masks are fitted to their fixed widths, so the record stays 16 bytes: ff is padded to
    // ff00, and the last two of the ten bitsMask bytes are cut off.
    EXPECT_EQ(odd.generateStatusDescriptorMsg(), hex("01000000"
                                                     "05"
                                                     "00"
                                                     "ff00"
                                                     "0102030405060708"));
}

TEST(ModbusDescriptorJson, KeysInOrderAndStatusRegistersOnlyOnStatusBlocks) {
    auto slot = CreateSlot::createSlot(0x440355E3); // TK-501
    const auto holding = slot->slotMapDescriptor.at(0).toJson();
    // ordered_json keeps insertion order, so comparing the dumped text checks the order of the
    // keys as well as their values. The text ends after slotIndex, which shows that a block
    // without status bits writes no statusRegisters key at all.
    EXPECT_EQ(holding.dump(),
              R"({"id":1141069283,"regType":2,"ioType":4,"tempOptions":0,"bytesPerChannel":2,)"
              R"("regAmount":4,"posStart":0,"regLengthBits":1,"channelNumber":4,)"
              R"("channelSlotStartIndex":0,"floatBehavior":0,"slotIndex":0})");
    const auto status = slot->slotMapDescriptor.at(1).toJson();
    ASSERT_TRUE(status.contains("statusRegisters"));
    EXPECT_EQ(status["statusRegisters"][1].dump(),
              R"({"description":"24V Missing","tooltip":"","byteOffset":3,"bitOffset":1,"channel":0})");
    // The masks agree with the status bit above: bytesMask 8 has bit 3 set for byte 3, and
    // bitsMask 3 covers bits 0 and 1 of that byte.
    EXPECT_EQ(
        slot->statusDescriptor.toJson().dump(),
        R"({"id":1141069283,"regType":5,"slotIndex":0,"bytesMask":[8,0],"bitsMask":[3,0,0,0,0,0,0,0]})");

    ModbusDescriptor back;
    back.fromJson(status);
    EXPECT_EQ(back, slot->slotMapDescriptor.at(1));
}

// Two kinds of refusal are kept apart. A missing key, a wrong JSON type or an id that does not fit
// raises TarvekException, while a well-formed integer that is no valid enum index raises
// std::out_of_range. Callers that load files have to expect both.
TEST(ModbusDescriptorJson, MalformedInputIsRefused) {
    // Block 1 is the status block. The cases that edit statusRegisters[0] need it, because the
    // holding or input block has no such key.
    const ordered_json good = CreateSlot::createSlot(0x346055EF)->slotMapDescriptor.at(1).toJson();
    struct Case {
        const char* name;
        std::function<void(ordered_json&)> edit;
        bool rangeError;
    };
    const std::vector<Case> cases = {
        {"missing key", [](ordered_json& j) { j.erase("posStart"); }, false},
        {"string for integer", [](ordered_json& j) { j["regAmount"] = "12"; }, false},
        {"float for integer", [](ordered_json& j) { j["regAmount"] = 12.5; }, false},
        {"regType outside", [](ordered_json& j) { j["regType"] = 6; }, true},
        {"ioType outside", [](ordered_json& j) { j["ioType"] = -1; }, true},
        {"floatBehavior outside", [](ordered_json& j) { j["floatBehavior"] = 3; }, true},
        {"bit without description", [](ordered_json& j) { j["statusRegisters"][0].erase("description"); },
         false},
        {"bit with string offset", [](ordered_json& j) { j["statusRegisters"][0]["byteOffset"] = "3"; },
         false},
        {"id too large", [](ordered_json& j) { j["id"] = 0x100000000LL; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case edits its own copy, so exactly one defect is present when fromJson runs.
        ordered_json j = good;
        c.edit(j);
        ModbusDescriptor d;
        if (c.rangeError)
            EXPECT_THROW(d.fromJson(j), std::out_of_range);
        else
            EXPECT_THROW(d.fromJson(j), TarvekException);
    }

    // Optional bit fields: tooltip and channel may be missing or null.
    ordered_json j = good;
    // One optional field is removed and the other set to null, so both ways of leaving a value out
    // are covered. Qt treats a null and an empty QString as equal, so the tooltip check accepts
    // either.
    j["statusRegisters"][0].erase("tooltip");
    j["statusRegisters"][0]["channel"] = nullptr;
    ModbusDescriptor d;
    d.fromJson(j);
    EXPECT_EQ(d.statusRegisters.at(0).tooltip, QString());
    EXPECT_EQ(d.statusRegisters.at(0).channel, 0);
}

TEST(StatusBits, AttachedOnceAndRestoredFromTheModelOnLoad) {
    auto slot = CreateSlot::createSlot(0x346055EF); // TK-401
    // createSlot has already attached the bits, so these are repeat calls. The size check proves
    // that they add no second status block.
    slot->initializeStatusBits();
    slot->initializeStatusBits();
    EXPECT_EQ(slot->slotMapDescriptor.size(), 2u);

    // A file whose status block has no bits, and one with no status block at all.
    ordered_json j = slot->toJson();
    // The block itself stays and only its bits go. Loading has to fill them in again from the
    // model's own statusBits.
    j["slotMapDescriptor"][1].erase("statusRegisters");
    auto loaded = CreateSlot::createSlot(0x346055EF);
    loaded->fromJson(j);
    ASSERT_EQ(loaded->slotMapDescriptor.size(), 2u);
    EXPECT_EQ(loaded->slotMapDescriptor[1].statusRegisters, slot->statusBits);

    // This time the whole status block is gone. Loading into the same object again also shows that
    // fromJson replaces the old list: appending would leave more than two blocks.
    j["slotMapDescriptor"].erase(1);
    loaded->fromJson(j);
    ASSERT_EQ(loaded->slotMapDescriptor.size(), 2u);
    EXPECT_EQ(loaded->slotMapDescriptor[1].regType, MbRegTypes::inputStatus);
    EXPECT_EQ(loaded->slotMapDescriptor[1].ioType, SlotIoType::status);
    // The rebuilt block gets 12 registers, the same figure as statusBytes in this model's slotCfg.
    EXPECT_EQ(loaded->slotMapDescriptor[1].regAmount, 12);
    EXPECT_EQ(loaded->slotMapDescriptor[1].statusRegisters.size(), 10u);

    // Discrete models: no status block even after the bits are asked for on load.
    auto discrete = CreateSlot::createSlot(0x04A000E8);
    discrete->fromJson(discrete->toJson());
    EXPECT_EQ(discrete->slotMapDescriptor.size(), 1u);
}

TEST(StatusMasks, OffsetsBeyondTheMaskContributeNothing) {
    auto slot = CreateSlot::createSlot(0x440355E3); // TK-501
    slot->slotMapDescriptor.clear();
    // The initialisers are description, tooltip, byteOffset, bitOffset and channel. Only the first
    // two entries lie fully inside the masks. The others put one offset each out of reach: byte
    // 64, bit 70 and byte -1.
    slot->statusBits = {{QStringLiteral("a"), {}, 0, 7, 0},
                        {QStringLiteral("b"), {}, 9, 1, 0},
                        {QStringLiteral("far byte"), {}, 64, 0, 0},
                        {QStringLiteral("far bit"), {}, 2, 70, 0},
                        {QStringLiteral("negative"), {}, -1, 0, 0}};
    slot->generateSlotModbusTableByCfg(slot->slotCfg);
    // Bytes 0, 2 (its far bit adds nothing) and 9.
    EXPECT_EQ(slot->statusDescriptor.bytesMask, hex("0502"));
    // bitsMask is packed, with one byte for each selected status byte in ascending order, whatever
    // the order of the list. Byte 0 has bit 7 (80), byte 2 is selected but has no usable bit (00),
    // and byte 9 has bit 1 (02). Dropping the empty entry would shift the bits of byte 9 into the
    // wrong place.
    EXPECT_EQ(slot->statusDescriptor.bitsMask, hex("8000020000000000"));
}

TEST(CouplerBlock, WatchdogAndStateRegisters) {
    const auto table = generateTarvekModbusTable();
    // A fatal assertion is needed here, because indexing an empty vector on the next line would be
    // undefined behaviour.
    ASSERT_EQ(table.size(), 1u);
    const ModbusDescriptor& d = table[0];
    EXPECT_EQ(d.id, 0u);
    EXPECT_EQ(d.regType, MbRegTypes::holding);
    EXPECT_EQ(d.ioType, SlotIoType::status);
    EXPECT_EQ(d.regAmount, 2);
    EXPECT_EQ(d.posStart, 200);
    EXPECT_EQ(d.regLengthBits, 16);
    EXPECT_EQ(d.channelNumber, 1);
    EXPECT_EQ(d.bytesPerChannel, 2);
    // In this block an entry of statusRegisters describes a whole value and not a single bit: the
    // state entry below lists the values 0 to 5, which one bit could not hold.
    ASSERT_EQ(d.statusRegisters.size(), 2u);
    EXPECT_EQ(d.statusRegisters[0].description, QStringLiteral("Watchdog Timer"));
    EXPECT_TRUE(d.statusRegisters[0].tooltip.startsWith(QStringLiteral(
        "Time in milliseconds before watchdog triggers when no modbus messages are received\n")));
    EXPECT_TRUE(d.statusRegisters[0].tooltip.endsWith(QStringLiteral("reset the watchdog timer")));
    EXPECT_EQ(d.statusRegisters[1].description, QStringLiteral("TARVEK State"));
    EXPECT_EQ(d.statusRegisters[1].byteOffset, 1);
    EXPECT_EQ(d.statusRegisters[1].tooltip,
              QStringLiteral("Current operational state of the TARVEK:\n0: Initializing\n1: Waiting Config\n"
                             "2: Operation OK\n3: Suspended\n4: WDT Reached\n5: Slot Mismatch"));
}

} // namespace

// Status bits are numbered from 1000 on, one address each, across the whole station: together
// they must end at 65535 at the latest, and the refusal names the slot and the block.
TEST(RegisterNumbering, StatusBitsMustFitTheSixteenBitNumbering) {
    auto first = CreateSlot::createSlotByCode(QStringLiteral("TK-403"));
    auto second = CreateSlot::createSlotByCode(QStringLiteral("TK-403"));
    // The explicit reference return type matters. With plain deduction the lambda would return a
    // copy, and the resizing below would leave the slot itself unchanged.
    const auto statusBlock = [](Slot& s) -> ModbusDescriptor& {
        for (auto& d : s.slotMapDescriptor)
            if (d.ioType == SlotIoType::status)
                return d;
        throw std::logic_error("no status block");
    };
    const size_t firstBits = statusBlock(*first).statusRegisters.size();
    ASSERT_GT(firstBits, 0u);
    // Addresses 1000 to 65535 make 65536 - 1000 = 64536 places. The first slot takes firstBits of
    // them and the second gets exactly the rest. The added entries are default ones, as only their
    // number matters here.
    statusBlock(*second).statusRegisters.resize(65536 - 1000 - firstBits);
    std::vector<std::unique_ptr<Slot>> station;
    // From here on the vector owns both slots and the two local pointers are null, so later access
    // has to go through station.
    station.push_back(std::move(first));
    station.push_back(std::move(second));
    EXPECT_NO_THROW(numbering::checkRegisterNumbering(station)); // the last bit at 65535

    // One more entry moves the last bit to 65536, the smallest possible overflow.
    statusBlock(*station[1]).statusRegisters.emplace_back();
    try {
        numbering::checkRegisterNumbering(station);
        ADD_FAILURE() << "a status bit at 65536 was accepted";
    } catch (const TarvekException& e) {
        // The message counts slots from one, so station[1] is reported as Slot 2.
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Slot 2: register block 2: \"statusRegisters\"")))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains(QStringLiteral("up to 65536"))) << e.message().toStdString();
    }
}
