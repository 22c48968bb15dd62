// The slot record: the 90-byte I/O configuration record in both directions and the JSON slot
// record of configuration files.

#include "modules/Catalogue.h"
#include "modules/CreateSlot.h"
#include "modules/SlotIoCfg.h"
#include "modules/analog_inputs/AnalogInputSlot.h"
#include "modules/analog_outputs/AnalogOutputSlot.h"

#include "common/Errors.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

using namespace tarvek;

namespace {

// The anonymous namespace gives this helper internal linkage, so the function of the same name in
// the other test file does not clash with it when both are linked into one program.
QByteArray hex(const char* h) {
    return QByteArray::fromHex(h);
}

// Lays out a record by hand: id at 0 to 3, lowest byte first, five counts at 4 to 8, the
// configuration length at 9, up to 64 configuration bytes from 10 and the stop values at 74 to 89.
// Pass exactly 5 counts and 16 stop bytes, since replace() would otherwise change the record's
// length and shift what follows.
QByteArray record(quint32 id, QByteArray counts, int n, QByteArray config, QByteArray stop) {
    QByteArray r(SlotIoCfg::recordSize, '\0');
    for (int i = 0; i < 4; ++i)
        r[i] = char((id >> (8 * i)) & 0xFF);
    r.replace(4, 5, counts);
    // The length is set apart from config.size(), so a test can declare a length that does not
    // match the bytes supplied.
    r[9] = char(n);
    r.replace(10, config.size(), config);
    r.replace(74, 16, stop);
    return r;
}

// Sixteen FF bytes in the stop area mean that no stop values are given: they decode to zeros and
// the log message is not written. The ffff after the two configuration bytes must be ignored,
// because the declared length is 2.
TEST(SlotIoCfgRecord, DecodesARecord) {
    testsupport::LogCapture log;
    const SlotIoCfg cfg(record(0x440355E3, hex("0102030405"), 2, hex("4003ffff"), QByteArray(16, '\xFF')));
    EXPECT_EQ(cfg.id, 0x440355E3u);
    EXPECT_EQ(cfg.digitalInputsBytes, 1);
    EXPECT_EQ(cfg.digitalOutputsBytes, 2);
    EXPECT_EQ(cfg.analogInputsBytes, 3);
    EXPECT_EQ(cfg.analogOutputsBytes, 4);
    EXPECT_EQ(cfg.statusBytes, 5);
    EXPECT_EQ(cfg.configBytes, 2);
    EXPECT_EQ(cfg.configData, hex("4003")); // length 2, not 64
    EXPECT_EQ(cfg.stopValues, QByteArray(16, '\0'));
    // The record has no room for a name or a channel count, so both keep their defaults after
    // decoding.
    EXPECT_EQ(cfg.name, QString());
    EXPECT_EQ(cfg.channelCount, 0);
    EXPECT_FALSE(log.contains(QStringLiteral("Stop Mode Bytes within range")));
}

TEST(SlotIoCfgRecord, ConfigurationLengthOutsideOneTo63CarriesNothing) {
    // 0 and 64 are the nearest values on either side of the valid range. 64 is refused although
    // the area could hold that many bytes. 200 has the top bit set and must be refused whether the
    // byte is read as signed or unsigned.
    for (int n : {0, 64, 200}) {
        SCOPED_TRACE(n);
        const SlotIoCfg cfg(
            record(1, QByteArray(5, '\0'), n, QByteArray(64, '\x11'), QByteArray(16, '\xFF')));
        EXPECT_EQ(cfg.configBytes, 0);
        // With no usable length, configData becomes 64 zero bytes instead of an empty array, so
        // its size must not be taken for the configuration length. That is what configBytes is
        // for.
        EXPECT_EQ(cfg.configData, QByteArray(64, '\0'));
    }
    const SlotIoCfg full(record(1, QByteArray(5, '\0'), 63, QByteArray(64, '\x11'), QByteArray(16, '\xFF')));
    // 63 is the largest length accepted. The 64th byte of the area also holds 0x11 but is left
    // out.
    EXPECT_EQ(full.configData, QByteArray(63, '\x11'));
}

TEST(SlotIoCfgRecord, StopValuesAreTakenUnlessAllFF) {
    testsupport::LogCapture log;
    QByteArray stop(16, '\xFF');
    // One byte other than FF is enough for the whole array to be taken as it stands, including the
    // fifteen bytes that are still FF.
    stop[0] = 0x0F;
    const SlotIoCfg cfg(record(1, QByteArray(5, '\0'), 0, {}, stop));
    EXPECT_EQ(cfg.stopValues, stop);
    EXPECT_TRUE(log.contains(QStringLiteral("Stop Mode Bytes within range")));
}

TEST(SlotIoCfgRecord, ShortRecordIsARangeError) {
    EXPECT_THROW(SlotIoCfg{QByteArray(89, 0)}, std::out_of_range);
    // The braces are needed. SlotIoCfg(QByteArray()) as a statement would declare a function named
    // QByteArray, and the constructor would never run.
    EXPECT_THROW(SlotIoCfg{QByteArray()}, std::out_of_range);
}

// Goes through the whole catalogue, so a newly added model is covered without touching this test.
// Stop values are not compared after decoding, since an array of sixteen FF bytes would come back
// as zeros.
TEST(SlotIoCfgRecord, EncodesEveryModelAndDecodesItBack) {
    for (const auto& model : moduleCatalogue()) {
        SCOPED_TRACE(model.code.toStdString());
        auto slot = CreateSlot::createSlot(model.id);
        const SlotIoCfg& cfg = slot->slotCfg;
        const QByteArray msg = cfg.generateIoCfgMsg();
        ASSERT_EQ(msg.size(), 90);
        EXPECT_EQ(quint8(msg[9]), cfg.configBytes);
        // configData can be longer than configBytes, so only the declared part is compared. The
        // rest of the 64-byte area has to be zero, which the next check covers.
        EXPECT_EQ(msg.mid(10, cfg.configBytes), cfg.configData.left(cfg.configBytes));
        EXPECT_EQ(msg.mid(10 + cfg.configBytes, 64 - cfg.configBytes),
                  QByteArray(64 - cfg.configBytes, '\0'));
        const SlotIoCfg back(msg);
        EXPECT_EQ(back.id, cfg.id);
        EXPECT_EQ(back.digitalInputsBytes, cfg.digitalInputsBytes);
        EXPECT_EQ(back.digitalOutputsBytes, cfg.digitalOutputsBytes);
        EXPECT_EQ(back.analogInputsBytes, cfg.analogInputsBytes);
        EXPECT_EQ(back.analogOutputsBytes, cfg.analogOutputsBytes);
        EXPECT_EQ(back.statusBytes, cfg.statusBytes);
        EXPECT_EQ(back.configBytes, cfg.configBytes);
    }
    // The examples: TK-601 sends 0x40, 0x03; TK-504 sends no configuration bytes.
    const QByteArray combo = CreateSlot::createSlot(0x5461A7E3)->slotCfg.generateIoCfgMsg();
    // After the id come the digital input and output counts (0 and 0), analog inputs 0x10 = 16,
    // analog outputs 8, status 0x0c = 12, the length 2 and then the two configuration bytes.
    EXPECT_EQ(combo.left(12), hex("e3a76154"
                                  "0000"
                                  "10"
                                  "08"
                                  "0c"
                                  "02"
                                  "4003"));
    const QByteArray out = CreateSlot::createSlot(0x440555E9)->slotCfg.generateIoCfgMsg();
    EXPECT_EQ(quint8(out[9]), 0);
    EXPECT_EQ(out.mid(10, 2), hex("0000"));
}

// Encoding has two separate limits: configBytes must lie within 0 to 63 and must not exceed the
// bytes held in configData. The case of 3 breaks only the second. The case of 64 has enough data
// and breaks only the first.
TEST(SlotIoCfgRecord, EncodingNeverReadsPastTheData) {
    SlotIoCfg cfg;
    cfg.name = QStringLiteral("TK-401");
    cfg.configData = hex("4003");

    cfg.configBytes = 3; // more than configData holds
    EXPECT_THROW(cfg.generateIoCfgMsg(), TarvekException);
    cfg.configBytes = 64; // more than a record can carry
    cfg.configData = QByteArray(64, '\x01');
    EXPECT_THROW(cfg.generateIoCfgMsg(), TarvekException);
    cfg.configBytes = -1;
    EXPECT_THROW(cfg.generateIoCfgMsg(), TarvekException);
    try {
        cfg.configBytes = 70;
        cfg.generateIoCfgMsg();
        FAIL();
    } catch (const TarvekException& e) {
        // The message identifies the slot by slotCfg.name, which is why the name was set at the
        // top of the test.
        EXPECT_EQ(e.message(), QStringLiteral("Slot TK-401: configBytes 70 is outside 0..63"));
    }

    cfg.configBytes = 63;
    // configData still holds 64 bytes of 0x01. Only 63 are sent, so the last byte of the area
    // stays zero.
    EXPECT_EQ(cfg.generateIoCfgMsg().mid(10, 64), QByteArray(63, '\x01') + QByteArray(1, '\0'));

    // Stop values: the first 16 bytes; a shorter array leaves the rest zero.
    cfg.stopValues = hex("0fff0102");
    EXPECT_EQ(cfg.generateIoCfgMsg().mid(74), hex("0fff0102") + QByteArray(12, '\0'));
    cfg.stopValues = QByteArray(20, '\x07');
    EXPECT_EQ(cfg.generateIoCfgMsg().mid(74), QByteArray(16, '\x07'));
    cfg.stopValues.clear();
    EXPECT_EQ(cfg.generateIoCfgMsg().mid(74), QByteArray(16, '\0'));
}

// The key order is part of the file format checked here. slotIndex and channelCount are not among
// the keys, so loading cannot restore them from the file.
TEST(SlotJson, SlotCfgKeysInOrder) {
    const auto j = CreateSlot::createSlot(0x346055EF)->toJson();
    std::vector<std::string> top, cfg;
    for (const auto& [k, v] : j.items())
        top.push_back(k);
    for (const auto& [k, v] : j["slotCfg"].items())
        cfg.push_back(k);
    EXPECT_EQ(top, (std::vector<std::string>{"slotCfg", "slotMapDescriptor", "statusDescriptor"}));
    EXPECT_EQ(cfg,
              (std::vector<std::string>{"name", "id", "digitalInputsBytes", "digitalOutputsBytes",
                                        "analogInputsBytes", "analogOutputsBytes", "statusBytes",
                                        "configBytes", "configData", "stopValues", "isTemperatureSlot"}));
    EXPECT_EQ(
        j["slotCfg"].dump(),
        R"({"name":"TK-401","id":878728687,"digitalInputsBytes":0,"digitalOutputsBytes":0,)"
        R"("analogInputsBytes":16,"analogOutputsBytes":0,"statusBytes":12,"configBytes":2,)"
        R"("configData":[64,3],"stopValues":[0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0],"isTemperatureSlot":false})");
}

TEST(SlotJson, FreshSlotOfEveryModelRoundTripsToTheSameText) {
    for (const auto& model : moduleCatalogue()) {
        SCOPED_TRACE(model.code.toStdString());
        const std::string text = CreateSlot::createSlot(model.id)->toJson().dump(2);
        auto loaded = CreateSlot::createSlot(model.id);
        // A value that differs from the default shows that loading leaves the slot's position
        // alone. Without it, a fromJson that reset slotIndex would go unnoticed.
        loaded->slotCfg.slotIndex = 5;
        loaded->fromJson(ordered_json::parse(text));
        EXPECT_EQ(loaded->toJson().dump(2), text);
        EXPECT_EQ(loaded->slotCfg.slotIndex, 5); // not part of the record
        EXPECT_EQ(loaded->slotCfg.channelCount, model.channelCount);
    }
}

// The enabled channels, ranges and options have no JSON keys of their own. updateConfigData packs
// them into the configuration bytes, those travel in slotCfg, and digestConfigData unpacks them on
// the other side.
TEST(SlotJson, EditedSlotsRoundTripAndDigestBack) {
    auto tk410 = CreateSlot::createSlot(0x34608CE1);
    auto* ai = dynamic_cast<AnalogInputSlot*>(tk410.get());
    ai->channelRanges[1] = QStringLiteral("K");
    ai->selectedOptions[QStringLiteral("Float Behavior")] = QStringLiteral("Integer and Decimal");
    ai->enabledChannels = {true, true, false, false};
    ai->updateConfigData(ai->selectedOptions, ai->enabledChannels, ai->channelRanges);
    // The two edits to the register block go through slotMapDescriptor and not through the
    // configuration bytes, so both routes are tested together.
    tk410->slotMapDescriptor[0].posStart = 12;
    tk410->slotMapDescriptor[0].floatBehavior = MbFloatBehavior::unitAndDecimal;

    const std::string text = tk410->toJson().dump();
    auto loaded = CreateSlot::createSlot(0x34608CE1);
    loaded->fromJson(ordered_json::parse(text));
    // Must follow fromJson, as it reads the configuration bytes just loaded. The text comparison
    // below also shows that digesting does not alter what would be saved.
    loaded->digestConfigData();
    auto* back = dynamic_cast<AnalogInputSlot*>(loaded.get());
    EXPECT_EQ(loaded->toJson().dump(), text);
    EXPECT_EQ(back->enabledChannels, (QList<bool>{true, true, false, false}));
    EXPECT_EQ(back->channelRanges, (QStringList{"J", "K", "J", "J"}));
    EXPECT_EQ(*back->selectedOptions.find(QStringLiteral("Float Behavior")),
              QStringLiteral("Integer and Decimal"));
    EXPECT_EQ(loaded->slotMapDescriptor[0].tempOptions, TempOptions::unitAndDecimal);

    auto tk503 = CreateSlot::createSlot(0x440555E8);
    dynamic_cast<AnalogOutputSlot*>(tk503.get())->setStopValue(7, 4095);
    auto loadedOut = CreateSlot::createSlot(0x440555E8);
    loadedOut->fromJson(tk503->toJson());
    // Stop values need no digest step: loading alone is enough for stopValue to return the number.
    // 4095 is 0x0FFF, more than one byte can hold, so both halves have to survive.
    EXPECT_EQ(dynamic_cast<AnalogOutputSlot*>(loadedOut.get())->stopValue(7), 4095);
}

TEST(SlotJson, MissingArraysAndStatusDescriptorTakeDefaults) {
    auto slot = CreateSlot::createSlot(0x346055EF);
    ordered_json j = slot->toJson();
    j["slotCfg"].erase("configData");
    j["slotCfg"]["stopValues"] = nullptr;
    j.erase("statusDescriptor");
    j["slotCfg"]["configData"] = nullptr;

    auto loaded = CreateSlot::createSlot(0x346055EF);
    // A null array is accepted and becomes zeros in its full default size, 64 bytes for configData
    // and 16 for stopValues. With statusDescriptor absent, the loaded slot ends up with the same
    // one as a fresh slot of that model.
    loaded->fromJson(j);
    EXPECT_EQ(loaded->slotCfg.configData, QByteArray(64, '\0'));
    EXPECT_EQ(loaded->slotCfg.stopValues, QByteArray(16, '\0'));
    EXPECT_EQ(loaded->statusDescriptor, slot->statusDescriptor);

    // Values stored modulo 256; configBytes taken as written.
    j["slotCfg"]["configData"] = {320, -1, 3};
    j["slotCfg"]["configBytes"] = 9;
    loaded->fromJson(j);
    // 320 is 256 + 64, so 0x40 is kept, and -1 becomes 0xFF.
    EXPECT_EQ(loaded->slotCfg.configData, hex("40ff03"));
    EXPECT_EQ(loaded->slotCfg.configBytes, 9);
    // Loading does not compare configBytes with the size of the array. The mismatch comes to light
    // only when the record is encoded.
    EXPECT_THROW(loaded->slotCfg.generateIoCfgMsg(), TarvekException); // 9 > 3 bytes
}

TEST(SlotJson, MalformedSlotCfgIsRefused) {
    const ordered_json good = CreateSlot::createSlot(0x346055EF)->toJson();
    // Unlike the optional arrays set to null in the test above, these defects are all refused with
    // TarvekException. configData given as text is refused even though its two characters are the
    // bytes 0x40 and 0x03 that the array form would hold.
    const std::vector<std::pair<const char*, std::function<void(ordered_json&)>>> cases = {
        {"missing name", [](ordered_json& j) { j["slotCfg"].erase("name"); }},
        {"name not a string", [](ordered_json& j) { j["slotCfg"]["name"] = 401; }},
        {"missing count", [](ordered_json& j) { j["slotCfg"].erase("statusBytes"); }},
        {"count as string", [](ordered_json& j) { j["slotCfg"]["configBytes"] = "2"; }},
        {"negative id", [](ordered_json& j) { j["slotCfg"]["id"] = -5; }},
        {"configData not an array", [](ordered_json& j) { j["slotCfg"]["configData"] = "@\u0003"; }},
        {"configData with text",
         [](ordered_json& j) {
             // The JSON library turns this braced list into an array. It would become an object
             // only if every element were itself a two-item array starting with a string.
             j["slotCfg"]["configData"] = {64, "3"};
         }},
        {"temperature flag as number", [](ordered_json& j) { j["slotCfg"]["isTemperatureSlot"] = 0; }},
        {"no slotCfg", [](ordered_json& j) { j.erase("slotCfg"); }},
        {"no descriptor list", [](ordered_json& j) { j.erase("slotMapDescriptor"); }},
        {"status descriptor without masks", [](ordered_json& j) { j["statusDescriptor"].erase("bitsMask"); }},
    };
    for (const auto& [name, edit] : cases) {
        SCOPED_TRACE(name);
        ordered_json j = good;
        edit(j);
        auto slot = CreateSlot::createSlot(0x346055EF);
        EXPECT_THROW(slot->fromJson(j), TarvekException);
    }
}

TEST(Slot, SetSlotCfgAndDigestOnModelsWithout) {
    auto slot = CreateSlot::createSlot(0x04A000E8);
    // The three values are stored as passed in: a single stop byte is not padded to 16 here.
    slot->setSlotCfg(hex("0102"), 2, hex("ff"));
    EXPECT_EQ(slot->slotCfg.configData, hex("0102"));
    EXPECT_EQ(slot->slotCfg.configBytes, 2);
    EXPECT_EQ(slot->slotCfg.stopValues, hex("ff"));
    try {
        slot->digestConfigData();
        FAIL();
    } catch (const TarvekException& e) {
        // what() puts "Exception: " before the text, whereas message(), used in the encoding test
        // above, returns it without that prefix.
        EXPECT_EQ(QString::fromUtf8(e.what()),
                  QStringLiteral("Exception: Slot TK-101 has no configuration data to digest"));
    }
    // TK-601 does send two configuration bytes, yet its digest is refused too. Having
    // configuration bytes therefore does not mean that a model can digest them.
    EXPECT_THROW(CreateSlot::createSlot(0x5461A7E3)->digestConfigData(), TarvekException);
}

} // namespace
