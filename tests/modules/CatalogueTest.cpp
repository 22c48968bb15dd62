// The 34 catalogue models as the factory builds them: IDs, bases, byte counts, initial
// configuration, status bits, register blocks and status masks; the factory's fallback; the
// add-module dialog's lists.

#include "modules/Catalogue.h"
#include "modules/CreateSlot.h"
#include "modules/analog_inputs/AnalogInputSlot.h"
#include "modules/analog_inputs/TK410.h"
#include "modules/analog_outputs/AnalogOutputSlot.h"
#include "modules/discrete_inputs/TK101.h"

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <variant>
#include <vector>

using namespace tarvek;

namespace {

enum class Base { slot, ai, ao };

struct Block {
    MbRegTypes regType;
    SlotIoType ioType;
    int channelNumber;
    int regAmount;
    int bytesPerChannel;
    int regLengthBits;
    TempOptions tempOptions = TempOptions::none;
};

struct Masks {
    MbRegTypes regType;
    std::vector<int> bytesMask;
    std::vector<int> bitsMask;
};

struct Model {
    const char* code;
    quint32 id;
    Base base;
    int di, dout, ai, ao, status, config, channels;
    std::vector<int> configData; // empty: 64 zero bytes
    bool temp;
    const char* bitSet; // "", "AO", "AI-4", "AI-8", "TEMP"
    std::vector<Block> blocks;
    Masks masks;
};

void PrintTo(const Model& m, std::ostream* os) {
    *os << m.code;
}

const Masks blank{MbRegTypes::none, {0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}};
const Masks ai4Masks{MbRegTypes::statusReport, {0x88, 0x08}, {3, 15, 15, 0, 0, 0, 0, 0}};
const Masks ai8Masks{MbRegTypes::statusReport, {0x88, 0x08}, {3, 255, 255, 0, 0, 0, 0, 0}};
const Masks tempMasks{MbRegTypes::statusReport, {0xA8, 0x08}, {5, 15, 15, 15, 0, 0, 0, 0}};
const Masks aoMasks{MbRegTypes::statusReport, {0x08, 0x00}, {3, 0, 0, 0, 0, 0, 0, 0}};

const Block di8{MbRegTypes::inputStatus, SlotIoType::ioDI, 8, 8, 0, 1};
const Block di16{MbRegTypes::inputStatus, SlotIoType::ioDI, 16, 16, 0, 1};
const Block do8{MbRegTypes::coil, SlotIoType::ioDO, 8, 8, 0, 1};
const Block do15of16{MbRegTypes::coil, SlotIoType::ioDO, 15, 16, 0, 1};
const Block do16{MbRegTypes::coil, SlotIoType::ioDO, 16, 16, 0, 1};
const Block do7of8{MbRegTypes::coil, SlotIoType::ioDO, 7, 8, 0, 1};
const Block ai4{MbRegTypes::input, SlotIoType::ioAI, 4, 4, 2, 16};
const Block ai8{MbRegTypes::input, SlotIoType::ioAI, 8, 8, 2, 16};
const Block aiTemp{MbRegTypes::input, SlotIoType::ioAI, 4, 8, 4, 16, TempOptions::floatIEEE754};
const Block ao4{MbRegTypes::holding, SlotIoType::ioAO, 4, 4, 2, 1};
const Block ao8{MbRegTypes::holding, SlotIoType::ioAO, 8, 8, 2, 1};
const Block ao2{MbRegTypes::holding, SlotIoType::ioAO, 2, 2, 2, 1};
Block status(int statusBytes) {
    return {MbRegTypes::inputStatus, SlotIoType::status, 4, statusBytes, 2, 1};
}

const std::vector<int> tk407Data = {64, 3, 0, 0, 32, 3, 0, 0, 33, 3, 0, 0, 34, 3, 0, 0, 35, 3};
const std::vector<int> tk410Data = {64, 3, 96, 5, 33, 0, 34, 0, 35, 0, 36, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// The catalogue as the product documents it, in order.
const std::vector<Model>& expectedModels() {
    static const std::vector<Model> models = {
        {"TK-101", 0x04A000E8, Base::slot, 1, 0, 0, 0, 0, 0, 8, {0, 0}, false, "", {di8}, blank},
        {"TK-102", 0x052000E9, Base::slot, 2, 0, 0, 0, 0, 0, 16, {0, 0}, false, "", {di16}, blank},
        {"TK-103", 0x04A000E5, Base::slot, 1, 0, 0, 0, 0, 0, 8, {0, 0}, false, "", {di8}, blank},
        {"TK-104", 0x04A000E1, Base::slot, 1, 0, 0, 0, 0, 0, 8, {0, 0}, false, "", {di8}, blank},
        {"TK-105", 0x052000E2, Base::slot, 2, 0, 0, 0, 0, 0, 16, {0, 0}, false, "", {di16}, blank},
        {"TK-106", 0x04A000E7, Base::slot, 1, 0, 0, 0, 0, 0, 8, {0, 0}, false, "", {di8}, blank},
        {"TK-107", 0x04A000E2, Base::slot, 1, 0, 0, 0, 0, 0, 8, {0, 0}, false, "", {di8}, blank},
        {"TK-201", 0x140400ED, Base::slot, 0, 1, 0, 0, 0, 0, 8, {0, 0}, false, "", {do8}, blank},
        {"TK-202", 0x140500E1, Base::slot, 0, 1, 0, 0, 0, 0, 8, {0, 0}, false, "", {do8}, blank},
        {"TK-203", 0x140500E2, Base::slot, 0, 1, 0, 0, 0, 0, 8, {0, 0}, false, "", {do8}, blank},
        {"TK-204", 0x140800E5, Base::slot, 0, 2, 0, 0, 0, 0, 15, {0, 0}, false, "", {do15of16}, blank},
        {"TK-205", 0x140800E6, Base::slot, 0, 2, 0, 0, 0, 0, 15, {0, 0}, false, "", {do15of16}, blank},
        {"TK-206", 0x140400EF, Base::slot, 0, 1, 0, 0, 0, 0, 8, {0, 0}, false, "", {do8}, blank},
        {"TK-207", 0x140400F1, Base::slot, 0, 2, 0, 0, 0, 0, 16, {0, 0}, false, "", {do16}, blank},
        {"TK-208", 0x140500E6, Base::slot, 0, 1, 0, 0, 0, 0, 8, {0, 0}, false, "", {do8}, blank},
        {"TK-301", 0x24A500E1, Base::slot, 1, 1, 0, 0, 0, 0, 16, {0, 0}, false, "", {di8, do8}, blank},
        {"TK-302", 0x24A500E2, Base::slot, 1, 1, 0, 0, 0, 0, 15, {0, 0}, false, "", {di8, do7of8}, blank},
        {"TK-303", 0x24A500E3, Base::slot, 1, 1, 0, 0, 0, 0, 15, {0, 0}, false, "", {di8, do7of8}, blank},
        {"TK-401",
         0x346055EF,
         Base::ai,
         0,
         0,
         16,
         0,
         12,
         2,
         4,
         {64, 3},
         false,
         "AI-4",
         {ai4, status(12)},
         ai4Masks},
        {"TK-402",
         0x346055F0,
         Base::ai,
         0,
         0,
         16,
         0,
         12,
         2,
         4,
         {64, 3},
         false,
         "AI-4",
         {ai4, status(12)},
         ai4Masks},
        {"TK-403",
         0x34A055EA,
         Base::ai,
         0,
         0,
         32,
         0,
         12,
         2,
         8,
         {64, 7},
         false,
         "AI-8",
         {ai8, status(12)},
         ai8Masks},
        {"TK-404",
         0x34A055EB,
         Base::ai,
         0,
         0,
         32,
         0,
         12,
         2,
         8,
         {64, 7},
         false,
         "AI-8",
         {ai8, status(12)},
         ai8Masks},
        {"TK-405",
         0x346055E2,
         Base::ai,
         0,
         0,
         16,
         0,
         12,
         2,
         4,
         {64, 3},
         false,
         "AI-4",
         {ai4, status(12)},
         ai4Masks},
        {"TK-406",
         0x346055E3,
         Base::ai,
         0,
         0,
         16,
         0,
         12,
         2,
         4,
         {64, 3},
         false,
         "AI-4",
         {ai4, status(12)},
         ai4Masks},
        {"TK-407",
         0x346055E1,
         Base::ai,
         0,
         0,
         16,
         0,
         12,
         18,
         4,
         tk407Data,
         false,
         "AI-4",
         {ai4, status(12)},
         ai4Masks},
        {"TK-408",
         0x34608CEE,
         Base::ai,
         0,
         0,
         16,
         0,
         12,
         8,
         4,
         {},
         true,
         "TEMP",
         {aiTemp, status(12)},
         tempMasks},
        {"TK-409",
         0x346055E8,
         Base::ai,
         0,
         0,
         16,
         0,
         12,
         8,
         4,
         {},
         true,
         "TEMP",
         {aiTemp, status(12)},
         tempMasks},
        {"TK-410",
         0x34608CE1,
         Base::ai,
         0,
         0,
         16,
         0,
         12,
         20,
         4,
         tk410Data,
         true,
         "TEMP",
         {aiTemp, status(12)},
         tempMasks},
        {"TK-501",
         0x440355E3,
         Base::ao,
         0,
         0,
         0,
         16,
         4,
         0,
         4,
         {0, 0},
         false,
         "AO",
         {ao4, status(4)},
         aoMasks},
        {"TK-502",
         0x44035584,
         Base::ao,
         0,
         0,
         0,
         16,
         4,
         0,
         4,
         {64, 3},
         false,
         "AO",
         {ao4, status(4)},
         aoMasks},
        {"TK-503",
         0x440555E8,
         Base::ao,
         0,
         0,
         0,
         32,
         4,
         0,
         8,
         {64, 3},
         false,
         "AO",
         {ao8, status(4)},
         aoMasks},
        {"TK-504",
         0x440555E9,
         Base::ao,
         0,
         0,
         0,
         32,
         4,
         0,
         8,
         {64, 3},
         false,
         "AO",
         {ao8, status(4)},
         aoMasks},
        {"TK-601",
         0x5461A7E3,
         Base::ao,
         0,
         0,
         16,
         8,
         12,
         2,
         6,
         {64, 3},
         false,
         "AI-4",
         {ai4, ao2, status(12)},
         ai4Masks},
        {"TK-602",
         0x5461A7E4,
         Base::ao,
         0,
         0,
         16,
         8,
         12,
         2,
         6,
         {64, 3},
         false,
         "AI-4",
         {ai4, ao2, status(12)},
         ai4Masks},
    };
    return models;
}

StatusRegisterInfo bit(const char* d, int byte, int bitNo, int channel) {
    return {QString::fromUtf8(d), QString(), byte, bitNo, channel};
}

std::vector<StatusRegisterInfo> expectedBits(const std::string& set) {
    if (set == "AO")
        return {bit("Module diagnostics failure", 3, 0, 0), bit("24V Missing", 3, 1, 0)};
    if (set == "AI-4")
        return {bit("Module diagnostics failure", 3, 0, 0), bit("24V Missing", 3, 1, 0),
                bit("Ch 1 Under range", 7, 0, 1),           bit("Ch 2 Under range", 7, 1, 2),
                bit("Ch 3 Under range", 7, 2, 3),           bit("Ch 4 Under range", 7, 3, 4),
                bit("Ch 1 Over range", 11, 0, 1),           bit("Ch 2 Over range", 11, 1, 2),
                bit("Ch 3 Over range", 11, 2, 3),           bit("Ch 4 Over range", 11, 3, 4)};
    if (set == "AI-8")
        return {bit("Module diagnostics failure", 3, 0, 0), bit("24V Missing", 3, 1, 0),
                bit("Ch 1 Under range", 7, 0, 1),           bit("Ch 2 Under range", 7, 1, 2),
                bit("Ch 3 Under range", 7, 2, 3),           bit("Ch 4 Under range", 7, 3, 4),
                bit("Ch 5 Under range", 7, 4, 5),           bit("Ch 6 Under range", 7, 5, 6),
                bit("Ch 7 Under range", 7, 6, 7),           bit("Ch 8 Under range", 7, 7, 8),
                bit("Ch 1 Over range", 11, 0, 1),           bit("Ch 2 Over range", 11, 1, 2),
                bit("Ch 3 Over range", 11, 2, 3),           bit("Ch 4 Over range", 11, 3, 4),
                bit("Ch 5 Over range", 11, 4, 5),           bit("Ch 6 Over range", 11, 5, 6),
                bit("Ch 7 Over range", 11, 6, 7),           bit("Ch 8 Over range", 11, 7, 8)};
    if (set == "TEMP")
        return {bit("Module diagnostics failure", 3, 0, 0),
                bit("Module not ready", 3, 2, 0),
                bit("Ch 1 Burnout", 5, 0, 1),
                bit("Ch 2 Burnout", 5, 1, 2),
                bit("Ch 3 Burnout", 5, 2, 3),
                bit("Ch 4 Burnout", 5, 3, 4),
                bit("Ch 1 Under Range", 7, 0, 1),
                bit("Ch 2 Under Range", 7, 1, 2),
                bit("Ch 3 Under Range", 7, 2, 3),
                bit("Ch 4 Under Range", 7, 3, 4),
                bit("Ch 1 Over Range", 11, 0, 1),
                bit("Ch 2 Over Range", 11, 1, 2),
                bit("Ch 3 Over Range", 11, 2, 3),
                bit("Ch 4 Over Range", 11, 3, 4)};
    return {};
}

QByteArray bytesOf(const std::vector<int>& v) {
    QByteArray b;
    for (int x : v)
        b.append(char(quint8(x)));
    return b;
}

class EveryModel : public ::testing::TestWithParam<Model> {};

TEST_P(EveryModel, FactoryBuildsTheCatalogueModel) {
    const Model& m = GetParam();
    auto slot = CreateSlot::createSlot(m.id);
    ASSERT_NE(slot, nullptr);
    const SlotIoCfg& cfg = slot->slotCfg;

    EXPECT_EQ(cfg.name, QString::fromLatin1(m.code));
    EXPECT_EQ(cfg.id, m.id);
    EXPECT_EQ(slot->imagePath, QStringLiteral("assets/images/") + m.code + QStringLiteral(".png"));
    switch (m.base) {
    case Base::slot:
        EXPECT_EQ(dynamic_cast<AnalogInputSlot*>(slot.get()), nullptr);
        EXPECT_EQ(dynamic_cast<AnalogOutputSlot*>(slot.get()), nullptr);
        EXPECT_FALSE(slot->hasDigestConfigData());
        EXPECT_TRUE(std::holds_alternative<NoConfigNeededView>(slot->configScreen()));
        break;
    case Base::ai:
        EXPECT_NE(dynamic_cast<AnalogInputSlot*>(slot.get()), nullptr);
        EXPECT_TRUE(slot->hasDigestConfigData());
        EXPECT_TRUE(std::holds_alternative<ConfigScreenBuilder>(slot->configScreen()));
        break;
    case Base::ao:
        EXPECT_NE(dynamic_cast<AnalogOutputSlot*>(slot.get()), nullptr);
        EXPECT_FALSE(slot->hasDigestConfigData());
        EXPECT_TRUE(std::holds_alternative<AnalogOutputConfigView>(slot->configScreen()));
        break;
    }

    EXPECT_EQ(cfg.digitalInputsBytes, m.di);
    EXPECT_EQ(cfg.digitalOutputsBytes, m.dout);
    EXPECT_EQ(cfg.analogInputsBytes, m.ai);
    EXPECT_EQ(cfg.analogOutputsBytes, m.ao);
    EXPECT_EQ(cfg.statusBytes, m.status);
    EXPECT_EQ(cfg.configBytes, m.config);
    EXPECT_EQ(cfg.channelCount, m.channels);
    EXPECT_EQ(cfg.configData, m.configData.empty() ? QByteArray(64, '\0') : bytesOf(m.configData));
    EXPECT_EQ(cfg.stopValues, QByteArray(16, '\0'));
    EXPECT_EQ(cfg.isTemperatureSlot, m.temp);
    EXPECT_EQ(cfg.slotIndex, 0);

    const auto bits = expectedBits(m.bitSet);
    EXPECT_EQ(slot->statusBits, bits);

    ASSERT_EQ(slot->slotMapDescriptor.size(), m.blocks.size());
    for (size_t i = 0; i < m.blocks.size(); ++i) {
        SCOPED_TRACE(i);
        const ModbusDescriptor& d = slot->slotMapDescriptor[i];
        const Block& e = m.blocks[i];
        EXPECT_EQ(d.id, m.id);
        EXPECT_EQ(d.regType, e.regType);
        EXPECT_EQ(d.ioType, e.ioType);
        EXPECT_EQ(d.channelNumber, e.channelNumber);
        EXPECT_EQ(d.regAmount, e.regAmount);
        EXPECT_EQ(d.bytesPerChannel, e.bytesPerChannel);
        EXPECT_EQ(d.regLengthBits, e.regLengthBits);
        EXPECT_EQ(d.tempOptions, e.tempOptions);
        EXPECT_EQ(d.posStart, 0);
        EXPECT_EQ(d.slotIndex, 0);
        EXPECT_EQ(d.channelSlotStartIndex, 0);
        EXPECT_EQ(d.floatBehavior, MbFloatBehavior::none);
        if (d.ioType == SlotIoType::status)
            EXPECT_EQ(d.statusRegisters, bits);
        else
            EXPECT_TRUE(d.statusRegisters.empty());
    }

    const StatusRegDescriptor& sd = slot->statusDescriptor;
    EXPECT_EQ(sd.id, m.status > 0 ? m.id : 0u);
    EXPECT_EQ(sd.regType, m.masks.regType);
    EXPECT_EQ(sd.slotIndex, 0);
    EXPECT_EQ(sd.bytesMask, bytesOf(m.masks.bytesMask));
    EXPECT_EQ(sd.bitsMask, bytesOf(m.masks.bitsMask));

    // The class named after the code builds the same object.
    auto byCode = CreateSlot::createSlotByCode(QString::fromLatin1(m.code));
    ASSERT_NE(byCode, nullptr);
    EXPECT_EQ(byCode->toJson().dump(), slot->toJson().dump());
}

std::string caseName(const ::testing::TestParamInfo<Model>& info) {
    std::string s = info.param.code;
    s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
    return s;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, EveryModel, ::testing::ValuesIn(expectedModels()), caseName);

TEST(Catalogue, HoldsTheModelsInOrderWithDistinctIds) {
    const auto& catalogue = moduleCatalogue();
    ASSERT_EQ(catalogue.size(), expectedModels().size());
    std::set<quint32> ids;
    for (size_t i = 0; i < catalogue.size(); ++i) {
        EXPECT_EQ(catalogue[i].code, QString::fromLatin1(expectedModels()[i].code));
        EXPECT_EQ(catalogue[i].id, expectedModels()[i].id);
        ids.insert(catalogue[i].id);
    }
    EXPECT_EQ(ids.size(), 34u);
    EXPECT_EQ(catalogueId(QStringLiteral("TK-502")), 0x44035584u);
    EXPECT_EQ(catalogueId(QStringLiteral("TK-701")), std::nullopt);
}

TEST(CreateSlot, UnknownIdsGiveATk106CarryingItsOwnId) {
    for (quint32 id : {0u, 0xFFFFFFFFu, 0x440355E4u, 0x04A000E6u}) {
        auto slot = CreateSlot::createSlot(id);
        ASSERT_NE(slot, nullptr);
        EXPECT_EQ(slot->slotCfg.name, QStringLiteral("TK-106")) << std::hex << id;
        EXPECT_EQ(slot->slotCfg.id, 0x04A000E7u);
    }
    EXPECT_EQ(CreateSlot::createSlot(0x44035584)->slotCfg.name, QStringLiteral("TK-502"));
    EXPECT_EQ(CreateSlot::createSlotByCode(QStringLiteral("TK-701")), nullptr);
}

TEST(CreateSlot, ConstructorsWriteTheirCreationLine) {
    testing::internal::CaptureStdout();
    testsupport::LogCapture log;
    TK101 discrete;
    TK410 temperature;
    auto combo = CreateSlot::createSlot(0x5461A7E3);
    auto output = CreateSlot::createSlot(0x440555E8);
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_NE(console.find("Slot TK-101 created\n"), std::string::npos);
    EXPECT_NE(console.find("Slot TK-410 created\n"), std::string::npos);
    EXPECT_NE(console.find("Slot TK-503 created\n"), std::string::npos);
    EXPECT_EQ(console.find("TK-601"), std::string::npos); // the combos use the application log
    EXPECT_TRUE(log.contains(QStringLiteral("Slot TK-601 created")));
    EXPECT_FALSE(log.contains(QStringLiteral("Slot TK-101 created")));
}

TEST(AddModuleDialog, ListsTheVisibleModelsPerGroup) {
    const auto lists = addModuleLists();
    const std::vector<std::pair<QString, QStringList>> expected = {
        {"Discrete Inputs", {"TK-102", "TK-103", "TK-105", "TK-106"}},
        {"Discrete Outputs", {"TK-204", "TK-205", "TK-206", "TK-207"}},
        {"Discrete Combo", {"TK-301", "TK-302", "TK-303"}},
        {"Analog Inputs", {"TK-403", "TK-404", "TK-410"}},
        {"Analog Outputs", {"TK-503", "TK-504"}},
        {"Analog Combo", {"TK-601", "TK-602"}},
    };
    ASSERT_EQ(lists.size(), expected.size());
    for (size_t i = 0; i < lists.size(); ++i) {
        EXPECT_EQ(lists[i].label, expected[i].first);
        EXPECT_EQ(lists[i].codes, expected[i].second) << lists[i].label.toStdString();
    }
}

TEST(AddModuleDialog, HiddenSetAndGroups) {
    const QStringList hidden = {"TK-202", "TK-203", "TK-104", "TK-101", "TK-201", "TK-401",
                                "TK-402", "TK-405", "TK-406", "TK-408", "TK-409", "TK-501",
                                "TK-502", "TK-701", "TK-407", "TK-703", "TK-702", "TK-107",
                                "TK-208", "TK-209", "TK-411", "TK-210"};
    EXPECT_EQ(hiddenModelCodes(), hidden);

    EXPECT_EQ(moduleGroupLabel(0x04A000E8), QStringLiteral("Discrete Inputs"));
    EXPECT_EQ(moduleGroupLabel(0x052000E9), QStringLiteral("Discrete Inputs"));
    EXPECT_EQ(moduleGroupLabel(0x5461A7E3), QStringLiteral("Analog Combo"));
    EXPECT_EQ(moduleGroupLabel(0x06000000), std::nullopt);
    EXPECT_EQ(moduleGroupLabel(0xFF000000), std::nullopt);

    // Hidden models stay buildable from their IDs.
    EXPECT_EQ(CreateSlot::createSlot(0x04A000E8)->slotCfg.name, QStringLiteral("TK-101"));
    EXPECT_EQ(CreateSlot::createSlot(0x34608CEE)->slotCfg.name, QStringLiteral("TK-408"));
}

} // namespace
