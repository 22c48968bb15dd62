// Analog input, temperature and analog output models: the parse direction (screen state to
// configuration bytes), the digest direction (bytes to screen state), their errors, the
// option tables and the stop-value layout.

#include "modules/CreateSlot.h"
#include "modules/StopValues.h"
#include "modules/analog_combination/TK601.h"
#include "modules/analog_inputs/TK401.h"
#include "modules/analog_inputs/TK402.h"
#include "modules/analog_inputs/TK403.h"
#include "modules/analog_inputs/TK407.h"
#include "modules/analog_inputs/TK408.h"
#include "modules/analog_inputs/TK409.h"
#include "modules/analog_inputs/TK410.h"
#include "modules/analog_outputs/TK502.h"
#include "modules/analog_outputs/TK503.h"

#include <gtest/gtest.h>

using namespace tarvek;

namespace {

QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

// What the configuration screen does: edit the slot's own objects, then call onChanged.
void screenChange(AnalogInputSlot& slot) {
    // The view points at the slot's own options, channels and ranges, so edits made on the slot
    // beforehand are what onChanged receives. std::get throws if the slot offers another kind of
    // screen.
    auto view = std::get<ConfigScreenBuilder>(slot.configScreen());
    view.onChanged(*view.selectedOptions, *view.enabledChannels, *view.channelRanges);
}

// A missing option becomes a visible text instead of a null dereference, so a failed comparison
// shows what was absent.
QString selected(const AnalogInputSlot& slot, const char* option) {
    const QString* v = slot.selectedOptions.find(QString::fromUtf8(option));
    return v ? *v : QStringLiteral("<none>");
}

// In these models the byte after 0x40 is the 0-based index of the last enabled channel, and the
// channels up to it are on. 4003 therefore means all four channels of a TK-401.
TEST(PlainAnalogInputs, ChannelsFollowTheBytes) {
    TK401 tk401;
    EXPECT_EQ(tk401.channelNames, (QStringList{"Channel 1", "Channel 2", "Channel 3", "Channel 4"}));
    EXPECT_EQ(tk401.enabledChannels, (QList<bool>{true, true, true, true}));
    EXPECT_TRUE(tk401.options.isEmpty());
    EXPECT_TRUE(tk401.rangeOptions.isEmpty());

    // Disabling channel 3 on the screen keeps the prefix 1..2.
    tk401.enabledChannels[2] = false;
    // Channel 4 is cleared too, because the byte can only express a run starting at channel 1.
    // With 1 and 2 left on, the last index is 1 and the data becomes 4001.
    tk401.enabledChannels[3] = false;
    screenChange(tk401);
    EXPECT_EQ(tk401.slotCfg.configData, hex("4001"));

    // With no channel enabled the index is still 0. The TK-402 case below reads 4000 as channel 1
    // on, so the bytes do not tell "none" from "only the first".
    tk401.parseChannels({false, false, false, false});
    EXPECT_EQ(tk401.slotCfg.configData, hex("4000"));

    TK403 tk403;
    // Index 4 switches on channels 1 to 5 of the eight.
    tk403.setSlotCfg(hex("4004"), 2, QByteArray(16, '\0'));
    tk403.digestConfigData();
    EXPECT_EQ(tk403.enabledChannels, (QList<bool>{true, true, true, true, true, false, false, false}));

    TK402 tk402;
    // This time the bytes arrive through the JSON form, as plain numbers: 64 is 0x40. The digest
    // then derives the channel flags from them.
    ordered_json j = tk402.toJson();
    j["slotCfg"]["configData"] = {64, 0};
    tk402.fromJson(j);
    tk402.digestConfigData();
    EXPECT_EQ(tk402.enabledChannels, (QList<bool>{true, false, false, false}));
}

TEST(PlainAnalogInputs, Tk407ChangesOnlyTheChannelBytes) {
    TK407 tk407;
    const QByteArray initial = hex("4003"
                                   "0000"
                                   "2003"
                                   "0000"
                                   "2103"
                                   "0000"
                                   "2203"
                                   "0000"
                                   "2303");
    EXPECT_EQ(tk407.slotCfg.configData, initial);
    // The message holds the data length at offset 9, here 18, and the configuration data right
    // after it. Comparing 19 bytes checks both together.
    EXPECT_EQ(tk407.slotCfg.generateIoCfgMsg().mid(9, 19), QByteArray(1, char(18)) + initial);

    tk407.enabledChannels = {true, true, false, false};
    screenChange(tk407);
    // Channels 1 and 2 give index 1, so only byte 1 differs from the initial data; the other
    // seventeen bytes must survive the edit.
    QByteArray expected = initial;
    expected[1] = 1;
    EXPECT_EQ(tk407.slotCfg.configData, expected);
}

TEST(PlainAnalogInputs, ChannelIndexPastTheChannelsIsARangeError) {
    TK401 tk401;
    // A TK-401 has four channels, so 3 is the highest valid index and 4 is the first that fails.
    tk401.setSlotCfg(hex("4004"), 2, QByteArray(16, '\0'));
    EXPECT_THROW(tk401.digestConfigData(), std::out_of_range);
    EXPECT_EQ(tk401.enabledChannels, (QList<bool>{true, true, true, true})); // every channel, then the error

    // As a signed char 0xff would be -1, which is below the first channel. The test expects the
    // same range error as for an index that is too large.
    tk401.setSlotCfg(hex("40ff"), 2, QByteArray(16, '\0'));
    EXPECT_THROW(tk401.digestConfigData(), std::out_of_range);

    // Configuration data too short for the channel bytes (a file can say so).
    tk401.setSlotCfg(hex("40"), 1, QByteArray(16, '\0'));
    EXPECT_THROW(tk401.digestConfigData(), std::out_of_range);
    EXPECT_THROW(tk401.parseChannels({true}), std::out_of_range);
}

TEST(TemperatureInputs, InitialState) {
    TK408 tk408;
    // The fresh data is all zero. Byte 1 gives index 0, so only channel 1 is on, and with no
    // option markers present only the float behaviour is selected, since that is read from the
    // register block and not from these bytes.
    EXPECT_EQ(tk408.slotCfg.configData, QByteArray(64, '\0'));
    EXPECT_EQ(tk408.enabledChannels, (QList<bool>{true, false, false, false}));
    EXPECT_EQ(tk408.selectedOptions, (SelectedOptions{{"Float Behavior", "IEEE754"}}));
    EXPECT_EQ(tk408.options.keys(),
              (std::vector<QString>{"Burnout Units", "Range", "Digital Filter", "Float Behavior"}));
    EXPECT_EQ(tk408.options.find("Range")->keys(), (std::vector<int>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(*tk408.options.find("Digital Filter")->find(1), QStringLiteral("470Hz/14bit/4ms"));
    EXPECT_EQ(*tk408.options.find("Burnout Units")->find(7),
              QStringLiteral("High Side Burnout Max Scale in Fahrenheit"));

    TK409 tk409;
    EXPECT_EQ(tk409.enabledChannels, (QList<bool>{true, false, false, false}));
    // Unlike the TK-408, this model starts with a selection for all four of its options.
    EXPECT_EQ(tk409.selectedOptions,
              (SelectedOptions{{"Burnout Units", "Low Side Burnout Min Scale in Celsius"},
                               {"Range", "jPt100"},
                               {"Digital Filter", "33Hz 16bit 61ms"},
                               {"Float Behavior", "IEEE754"}}));
    const OptionTable& rtd = *tk409.options.find("Range");
    EXPECT_EQ(rtd.size(), 13);
    EXPECT_EQ(*rtd.find(3), QString::fromUtf8("10\u03A9 Cu"));
    EXPECT_EQ(*rtd.find(12), QString::fromUtf8("0-390.625\u03A9"));
    // Pins the character to the Greek capital omega, U+03A9. Unicode also has an ohm sign, U+2126,
    // which looks the same but would not compare equal.
    EXPECT_EQ(rtd.find(3)->at(2).unicode(), 0x03A9);

    TK410 tk410;
    EXPECT_EQ(tk410.enabledChannels, (QList<bool>{true, true, true, true}));
    EXPECT_EQ(tk410.channelRanges, (QStringList{"J", "J", "J", "J"}));
    // Fifteen entries mean range codes 0 to 14. The test of the TK-410 ranges below relies on 14
    // being the last valid one.
    EXPECT_EQ(tk410.rangeOptions.size(), 15);
    EXPECT_EQ(tk410.rangeOptions.last(), QStringLiteral("0-1.25V"));
    EXPECT_EQ(selected(tk410, "Burnout Detection"), QStringLiteral("Low Side Burnout (Min Scale)"));
    EXPECT_EQ(selected(tk410, "Temperature Unit"), QStringLiteral("Fahrenheit")); // byte 3 is 5
    EXPECT_EQ(selected(tk410, "Float Behavior"), QStringLiteral("IEEE754"));
}

// The configuration data is a row of pairs, a marker byte and a code: 0x40 for the channels, 0x60
// burnout, 0x20 range and 0x80 filter. Choosing Pt1000 therefore shows up as 2002, next to the
// codes of the selections the model starts with.
TEST(TemperatureInputs, ChoosingARangeWritesTheOptionPairs) {
    TK409 tk409;
    tk409.selectedOptions[QStringLiteral("Range")] = QStringLiteral("Pt1000");
    screenChange(tk409);
    EXPECT_EQ(tk409.slotCfg.configData.left(8), hex("4000"
                                                    "6001"
                                                    "2002"
                                                    "8000"));

    // The TK-408 starts without burnout or filter selections, so those two pairs stay 0000, with
    // no marker either. Only the range pair is filled in, 5K being code 3.
    TK408 tk408;
    tk408.selectedOptions[QStringLiteral("Range")] = QStringLiteral("5K");
    screenChange(tk408);
    EXPECT_EQ(tk408.slotCfg.configData.left(8), hex("4000"
                                                    "0000"
                                                    "2003"
                                                    "0000"));
}

TEST(TemperatureInputs, FloatBehaviourLivesInTheFirstBlock) {
    TK408 tk408;
    TK409 tk409;
    TK410 tk410;
    // The element type is spelled out because the three addresses have different types, from which
    // the loop could not deduce a common list type.
    for (AnalogInputSlot* slot : std::initializer_list<AnalogInputSlot*>{&tk408, &tk409, &tk410}) {
        SCOPED_TRACE(slot->name().toStdString());
        const QByteArray before = slot->slotCfg.configData;
        slot->selectedOptions[QStringLiteral("Float Behavior")] = QStringLiteral("Integer and Decimal");
        // Calls the option step directly instead of going through the screen, so the channel bytes
        // are not rewritten and the data can be compared with its earlier state.
        slot->parseAdditionalOptions(slot->selectedOptions);
        EXPECT_EQ(slot->slotMapDescriptor[0].tempOptions, TempOptions::unitAndDecimal);
        if (slot != &tk408) // TK-408 has no burnout selection, so nothing else is written
            EXPECT_EQ(slot->slotCfg.configData.mid(8), before.mid(8));
        else
            EXPECT_EQ(slot->slotCfg.configData, before);

        // With the entry gone from the selections, the digest can only get the label back from the
        // register block. This shows that the block is where the setting is stored.
        slot->selectedOptions.remove(QStringLiteral("Float Behavior"));
        slot->digestAdditionalOptions();
        EXPECT_EQ(selected(*slot, "Float Behavior"), QStringLiteral("Integer and Decimal"));

        // none in the first block: the digest fails at that step with a range error.
        slot->slotMapDescriptor[0].tempOptions = TempOptions::none;
        EXPECT_THROW(slot->digestConfigData(), std::out_of_range);
    }
}

TEST(TemperatureInputs, Tk408DigestsCodesAndRefusesUnknownOnes) {
    TK408 tk408;
    // Index 2 turns on three channels, and codes 7, 5 and 1 select burnout, range and filter.
    // These labels are also the state that the failing digest below starts from.
    tk408.setSlotCfg(hex("4002"
                         "6007"
                         "2005"
                         "8001"),
                     8, QByteArray(16, '\0'));
    tk408.digestConfigData();
    EXPECT_EQ(tk408.enabledChannels, (QList<bool>{true, true, true, false}));
    EXPECT_EQ(selected(tk408, "Burnout Units"), QStringLiteral("High Side Burnout Max Scale in Fahrenheit"));
    EXPECT_EQ(selected(tk408, "Range"), QStringLiteral("1.8K"));
    EXPECT_EQ(selected(tk408, "Digital Filter"), QStringLiteral("470Hz/14bit/4ms"));

    // Range code 9 is unknown: burnout is already taken, the filter is not reached.
    tk408.setSlotCfg(hex("4000"
                         "6001"
                         "2009"
                         "8000"),
                     8, QByteArray(16, '\0'));
    EXPECT_THROW(tk408.digestConfigData(), std::out_of_range);
    // A failed digest is not rolled back. Burnout already shows code 1 from the new bytes, while
    // range and filter still hold the labels of the previous digest, so a caller that catches the
    // error has a slot with mixed state.
    EXPECT_EQ(selected(tk408, "Burnout Units"), QStringLiteral("Low Side Burnout Min Scale in Celsius"));
    EXPECT_EQ(selected(tk408, "Range"), QStringLiteral("1.8K"));
    EXPECT_EQ(selected(tk408, "Digital Filter"), QStringLiteral("470Hz/14bit/4ms"));

    // A burnout code 2 is no key of the table either; markers of another value change nothing.
    tk408.setSlotCfg(hex("4000"
                         "6002"
                         "0000"
                         "0000"),
                     8, QByteArray(16, '\0'));
    // The two 0000 pairs carry no known marker and are passed over, so the error comes from the
    // burnout pair 6002 alone.
    EXPECT_THROW(tk408.digestConfigData(), std::out_of_range);
    // Unknown labels are refused on the parse side.
    tk408.selectedOptions[QStringLiteral("Range")] = QStringLiteral("7K");
    EXPECT_THROW(tk408.parseAdditionalOptions(tk408.selectedOptions), std::out_of_range);
}

TEST(TemperatureInputs, Tk410BurnoutUnitAndRanges) {
    struct Case {
        const char* burnout;
        const char* unit;
        // The expected code can be read as bits: 1 is common to all rows, 2 is added for the high
        // side and 4 for Fahrenheit. High side with Fahrenheit is thus 1 + 2 + 4 = 7.
        int code;
    };
    for (const Case& c : {Case{"High Side Burnout (Max Scale)", "Celsius", 3},
                          Case{"High Side Burnout (Max Scale)", "Fahrenheit", 7},
                          Case{"Low Side Burnout (Min Scale)", "Celsius", 1},
                          Case{"Low Side Burnout (Min Scale)", "Fahrenheit", 5}}) {
        SCOPED_TRACE(c.code);
        TK410 tk410;
        tk410.selectedOptions[QStringLiteral("Burnout Detection")] = QString::fromUtf8(c.burnout);
        tk410.selectedOptions[QStringLiteral("Temperature Unit")] = QString::fromUtf8(c.unit);
        screenChange(tk410);
        EXPECT_EQ(quint8(tk410.slotCfg.configData[2]), 0x60);
        EXPECT_EQ(quint8(tk410.slotCfg.configData[3]), c.code);

        // A second object reads the bytes back, so the labels checked below cannot be left over
        // from the one that was edited.
        TK410 reader;
        reader.setSlotCfg(tk410.slotCfg.configData, 20, QByteArray(16, '\0'));
        reader.digestConfigData();
        EXPECT_EQ(selected(reader, "Burnout Detection"), QString::fromUtf8(c.burnout));
        EXPECT_EQ(selected(reader, "Temperature Unit"), QString::fromUtf8(c.unit));
    }

    TK410 tk410;
    tk410.channelRanges[1] = QStringLiteral("K");
    screenChange(tk410);
    // After the channel and burnout pairs, channel n has its range pair at byte 2 + 2n, with the
    // marker 0x20 + n. For channel 2 that is byte 6 with 0x22, and byte 7 holds the code, 1 for K.
    EXPECT_EQ(quint8(tk410.slotCfg.configData[6]), 0x22);
    EXPECT_EQ(quint8(tk410.slotCfg.configData[7]), 1);
    // Six pairs use the first 12 of the 20 bytes; the remaining eight stay zero.
    EXPECT_EQ(tk410.slotCfg.configData.mid(12), QByteArray(8, '\0'));

    QByteArray read = tk410.slotCfg.configData;
    // Byte 9 is the range code of channel 3, whose pair starts at byte 8.
    read[9] = 14;
    read[2] = 0x60;
    read[3] = 6; // neither 3, 5 nor 7
    tk410.setSlotCfg(read, 20, QByteArray(16, '\0'));
    tk410.digestConfigData();
    EXPECT_EQ(tk410.channelRanges[2], QStringLiteral("0-1.25V"));
    // Code 6 ends up with the same labels as code 1: low side and Celsius are what remains when
    // none of the other codes matches.
    EXPECT_EQ(selected(tk410, "Burnout Detection"), QStringLiteral("Low Side Burnout (Min Scale)"));
    EXPECT_EQ(selected(tk410, "Temperature Unit"), QStringLiteral("Celsius"));

    read[9] = 15; // one past the last range
    tk410.setSlotCfg(read, 20, QByteArray(16, '\0'));
    EXPECT_THROW(tk410.digestConfigData(), std::out_of_range);
}

TEST(AnalogOutputs, StopValuesAreBigEndianWords) {
    TK503 tk503;
    tk503.setStopValue(7, 4095);
    tk503.setStopValue(0, 1000);
    // Each channel has two bytes, so channel 7 starts at 14. 4095 is 0x0fff and 1000 is 0x03e8,
    // high byte first.
    EXPECT_EQ(tk503.slotCfg.stopValues.mid(14, 2), hex("0fff"));
    EXPECT_EQ(tk503.slotCfg.stopValues.left(2), hex("03e8"));
    // The stop values close the message: they start at offset 74 and run to its end.
    EXPECT_EQ(tk503.slotCfg.generateIoCfgMsg().mid(74), tk503.slotCfg.stopValues);
    EXPECT_EQ(tk503.outputChannelCount(), 8);
    // Channels count from 0, so 8 is the first index outside an eight-channel module.
    EXPECT_THROW(tk503.setStopValue(8, 1), std::out_of_range);

    // The view edits the slot's own buffer; bytes past the combo's two channels stay.
    TK601 tk601;
    // Two output channels own the first four bytes. The other twelve are given distinct values so
    // that any change to them would show.
    tk601.slotCfg.stopValues = hex("0000000011223344556677889900aabb");
    auto view = std::get<AnalogOutputConfigView>(tk601.configScreen(false));
    EXPECT_EQ(view.outputChannels, 2);
    EXPECT_FALSE(view.showImage);
    EXPECT_EQ(view.imagePath, QStringLiteral("assets/images/TK-601.png"));
    (*view.stopValues)[1] = 5;
    // The edit above wrote the low byte of the first word, which makes it 0x0005. The callback is
    // handed the same buffer that was edited, as the screen would do.
    view.onChanged(*view.stopValues);
    EXPECT_EQ(tk601.stopValue(0), 5);
    EXPECT_EQ(tk601.slotCfg.stopValues.mid(4), hex("11223344556677889900aabb"));

    // A coupler record with 0x0F 0xFF and fourteen 0xFF counts as set: no clamping here.
    TK502 tk502;
    // Goes the way of data read from a device: the whole record is built, its 16 stop bytes are
    // replaced, and a SlotIoCfg parsed from it supplies the slot's new values.
    QByteArray record = tk502.slotCfg.generateIoCfgMsg();
    record.replace(74, 16, hex("0fff") + QByteArray(14, '\xFF'));
    const SlotIoCfg read(record);
    tk502.setSlotCfg(read.configData, read.configBytes, read.stopValues);
    EXPECT_EQ(tk502.stopValue(0), 4095);
    EXPECT_EQ(tk502.stopValue(1), 65535);
}

// The limit a station file is checked against covers the output channels only: the bytes past
// them are carried as they are.
TEST(AnalogOutputs, FirstStopValueAboveTheLimit) {
    struct Case {
        const char* model;
        const char* stopBytes;
        int channel; // 0-based; -1: none above the limit
        int value;
    };
    // The limit is 4095, so 0fff passes and 1000, which is 4096, is the first value refused. Only
    // words of real channels count: the ffff words after a TK-601's two channels are ignored, and
    // a TK-101 has no output channel at all. When several are too high, as in the second TK-502
    // row, the lowest channel is reported.
    const Case cases[] = {
        {"TK-601", "0fff0fffffffffffffffffffffffffff", -1, 0},
        {"TK-601", "0fff1000ffffffffffffffffffffffff", 1, 4096},
        {"TK-503", "00000000000000000000000000001388", 7, 5000},
        {"TK-502", "0fffffffffffffffffffffffffffffff", 1, 65535},
        {"TK-502", "0fff", -1, 0}, // a short buffer: channel 2 is not there, nothing to refuse
        {"TK-101", "ffffffffffffffffffffffffffffffff", -1, 0},
    };
    for (const Case& c : cases) {
        const auto slot = CreateSlot::createSlotByCode(QString::fromLatin1(c.model));
        slot->slotCfg.stopValues = hex(c.stopBytes);
        const auto bad = stopvalues::firstAboveMax(slot->slotCfg);
        const bool expected = c.channel >= 0;
        // Must stop the test on a mismatch, because the lines below dereference the optional.
        ASSERT_EQ(bad.has_value(), expected) << c.model << " " << c.stopBytes;
        if (expected) {
            EXPECT_EQ(bad->channel, c.channel) << c.stopBytes;
            EXPECT_EQ(bad->value, c.value) << c.stopBytes;
        }
    }
}

} // namespace
