// The module catalogue and the slot factory: known facts about a sample of the models (IDs, byte
// counts, channels, initial configuration, status bits, register blocks and status masks), the
// rules every catalogue entry keeps (distinct codes and IDs, lookups that agree, the family's base
// class and the register blocks its byte counts give), the factory's fallback and the add-module
// dialog's lists.

#include "modules/Catalogue.h"
#include "modules/CreateSlot.h"
#include "modules/analog_inputs/AnalogInputSlot.h"
#include "modules/analog_inputs/TK410.h"
#include "modules/analog_outputs/AnalogOutputSlot.h"
#include "modules/discrete_inputs/TK101.h"

#include "LogCapture.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <variant>
#include <vector>

using namespace tarvek;

namespace {

// The class family a model must belong to; slot means that it is neither an analog input nor an
// analog output slot.
enum class Base { slot, ai, ao };

// Takes ints so that the tables can be written as plain numbers. The quint8 cast keeps the low
// eight bits, so 255 becomes the byte 0xff.
QByteArray bytesOf(const std::vector<int>& v) {
    QByteArray b;
    for (int x : v)
        b.append(char(quint8(x)));
    return b;
}

// Builds one entry with an empty tooltip. Bytes and bits count from 0 and channels from 1; channel
// 0 marks a bit that concerns the module as a whole.
StatusRegisterInfo bit(const char* d, int byte, int bitNo, int channel) {
    return {QString::fromUtf8(d), QString(), byte, bitNo, channel};
}

// The four status-bit sets of the analog modules, in order.
std::vector<StatusRegisterInfo> expectedBits(const std::string& set) {
    // Output modules have four status bytes, and both of their bits are in the last one.
    if (set == "AO")
        return {bit("Module diagnostics failure", 3, 0, 0), bit("24V Missing", 3, 1, 0)};
    // Each kind of fault has its own byte, 7 for under range and 11 for over range, and channel n
    // uses bit n - 1 in it. Channel 3 over range is therefore byte 11, bit 2.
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
    // Temperature modules leave bit 1 of byte 3 out and use bit 2 instead, so that byte's mask is
    // 1 + 4 = 5 where the other analog modules have 1 + 2 = 3. They also report burnout, in byte
    // 5.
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
    // Reached for the empty name of the discrete models. A misspelt name ends here too, and the
    // comparison then fails for any model that has status bits.
    return {};
}

// ---- Known facts about a sample of the models ----

struct KnownModel {
    const char* code;
    quint32 id;
    Base base;
    // Counts in bytes, except for the last, which is the number of channels. The second is called
    // dout because do is a C++ keyword.
    int di, dout, ai, ao, status, config, channels;
    std::vector<int> configData; // empty: the 64 zero bytes of a fresh configuration
    bool temp;
    const char* bitSet; // "", "AO", "AI-4", "AI-8", "TEMP"
};

// GoogleTest finds this overload by the argument's type and prints the model code when a case
// fails, instead of a dump of the object's bytes.
void PrintTo(const KnownModel& m, std::ostream* os) {
    *os << m.code;
}

// Kept outside the table because of its length. It is the TK-407's channel pair followed by four
// range pairs, 32, 3 to 35, 3, each with a pair of zeros before it: 18 bytes in all.
const std::vector<int> tk407Data = {64, 3, 0, 0, 32, 3, 0, 0, 33, 3, 0, 0, 34, 3, 0, 0, 35, 3};
// The channel pair, the burnout pair 0x60 with code 5, a range pair per channel with code 0, and
// eight unused bytes make 20.
const std::vector<int> tk410Data = {64, 3, 96, 5, 33, 0, 34, 0, 35, 0, 36, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// One or more of every family, and each model with something of its own: the hidden ones, 15 and
// 16 channels, the long and the default configuration data, TK-501's zero data, TK-502's ID.
// IDs in hex or in decimal, as each is quoted for the model.
const std::vector<KnownModel>& knownModels() {
    const Base s = Base::slot, ai = Base::ai, ao = Base::ao;
    // Built on the first call, which comes from the suite's instantiation during static
    // initialisation. The two data vectors it copies must stay above that instantiation in this
    // file, since they are initialised in the order they are written.
    static const std::vector<KnownModel> models = {
        //  code     ID          base DI DO AI  AO St Cfg Ch configData temp   bits
        {"TK-101", 0x04A000E8, s, 1, 0, 0, 0, 0, 0, 8, {0, 0}, false, ""},
        {"TK-102", 85983465, s, 2, 0, 0, 0, 0, 0, 16, {0, 0}, false, ""},
        {"TK-107", 0x04A000E2, s, 1, 0, 0, 0, 0, 0, 8, {0, 0}, false, ""},
        {"TK-204", 0x140800E5, s, 0, 2, 0, 0, 0, 0, 15, {0, 0}, false, ""},
        {"TK-207", 335806705, s, 0, 2, 0, 0, 0, 0, 16, {0, 0}, false, ""},
        {"TK-208", 0x140500E6, s, 0, 1, 0, 0, 0, 0, 8, {0, 0}, false, ""},
        {"TK-301", 0x24A500E1, s, 1, 1, 0, 0, 0, 0, 16, {0, 0}, false, ""},
        {"TK-302", 614793442, s, 1, 1, 0, 0, 0, 0, 15, {0, 0}, false, ""},
        {"TK-401", 0x346055EF, ai, 0, 0, 16, 0, 12, 2, 4, {64, 3}, false, "AI-4"},
        {"TK-403", 882922986, ai, 0, 0, 32, 0, 12, 2, 8, {64, 7}, false, "AI-8"},
        {"TK-407", 0x346055E1, ai, 0, 0, 16, 0, 12, 18, 4, tk407Data, false, "AI-4"},
        {"TK-408", 878742766, ai, 0, 0, 16, 0, 12, 8, 4, {}, true, "TEMP"},
        {"TK-410", 0x34608CE1, ai, 0, 0, 16, 0, 12, 20, 4, tk410Data, true, "TEMP"},
        {"TK-501", 0x440355E3, ao, 0, 0, 0, 16, 4, 0, 4, {0, 0}, false, "AO"},
        {"TK-502", 1141069188, ao, 0, 0, 0, 16, 4, 0, 4, {64, 3}, false, "AO"},
        {"TK-504", 0x440555E9, ao, 0, 0, 0, 32, 4, 0, 8, {64, 3}, false, "AO"},
        {"TK-601", 1415686115, ao, 0, 0, 16, 8, 12, 2, 6, {64, 3}, false, "AI-4"},
        {"TK-602", 0x5461A7E4, ao, 0, 0, 16, 8, 12, 2, 6, {64, 3}, false, "AI-4"},
    };
    return models;
}

class Known : public ::testing::TestWithParam<KnownModel> {};

TEST_P(Known, TheFactoryAndTheCatalogueGiveTheModelAsKnown) {
    const KnownModel& m = GetParam();
    // An unknown code gives an empty optional, which compares unequal to the ID, so the check
    // fails cleanly without an exception.
    EXPECT_EQ(catalogueId(QString::fromLatin1(m.code)), m.id);
    // Built from the ID and not from the code, so a factory that maps the ID to another model
    // shows up in the name check below.
    auto slot = CreateSlot::createSlot(m.id);
    ASSERT_NE(slot, nullptr);
    const SlotIoCfg& cfg = slot->slotCfg;
    EXPECT_EQ(cfg.name, QString::fromLatin1(m.code));
    EXPECT_EQ(cfg.id, m.id);
    // The combos are listed under ao: they have analog inputs as well, but their class derives
    // from the analog output slot.
    switch (m.base) {
    case Base::slot:
        EXPECT_EQ(dynamic_cast<AnalogInputSlot*>(slot.get()), nullptr);
        EXPECT_EQ(dynamic_cast<AnalogOutputSlot*>(slot.get()), nullptr);
        break;
    case Base::ai:
        EXPECT_NE(dynamic_cast<AnalogInputSlot*>(slot.get()), nullptr);
        break;
    case Base::ao:
        EXPECT_NE(dynamic_cast<AnalogOutputSlot*>(slot.get()), nullptr);
        break;
    }
    EXPECT_EQ(cfg.digitalInputsBytes, m.di);
    EXPECT_EQ(cfg.digitalOutputsBytes, m.dout);
    EXPECT_EQ(cfg.analogInputsBytes, m.ai);
    EXPECT_EQ(cfg.analogOutputsBytes, m.ao);
    EXPECT_EQ(cfg.statusBytes, m.status);
    EXPECT_EQ(cfg.configBytes, m.config);
    EXPECT_EQ(cfg.channelCount, m.channels);
    // An empty list in the table stands for 64 zero bytes, not for empty data. Of the models
    // listed, only the TK-408 uses it.
    EXPECT_EQ(cfg.configData, m.configData.empty() ? QByteArray(64, '\0') : bytesOf(m.configData));
    EXPECT_EQ(cfg.isTemperatureSlot, m.temp);
    // Vectors compare element by element, so the order of the status bits is checked along with
    // their content.
    EXPECT_EQ(slot->statusBits, expectedBits(m.bitSet));
}

// GoogleTest accepts only letters, digits and underscores in the name of a parameterised case, so
// TK-101 becomes TK101. Names must also be unique, which they remain because the hyphen sits at
// the same place in each code.
std::string caseName(const ::testing::TestParamInfo<KnownModel>& info) {
    std::string s = info.param.code;
    // remove moves the kept characters to the front and returns the new end; erase then cuts off
    // what is left behind it.
    s.erase(std::remove(s.begin(), s.end(), '-'), s.end());
    return s;
}

INSTANTIATE_TEST_SUITE_P(Catalogue, Known, ::testing::ValuesIn(knownModels()), caseName);

// ---- Known register blocks and status masks ----

struct Block {
    MbRegTypes regType;
    SlotIoType ioType;
    int channelNumber;
    int regAmount;
    int bytesPerChannel;
    int regLengthBits;
    // The default lets the rows leave this field out; just the temperature module names a value.
    TempOptions tempOptions = TempOptions::none;
};

struct Masks {
    MbRegTypes regType;
    // Sixteen flags, one per status byte, with the low half first: 0x88, 0x08 is 0x0888 and marks
    // the bytes 3, 7 and 11.
    std::vector<int> bytesMask;
    // One mask for each marked status byte, in ascending order of the bytes and filled up with
    // zeros to eight entries.
    std::vector<int> bitsMask;
};

TEST(RegisterBlocks, OfKnownModels) {
    // What a module without status bytes has: no register type and empty masks.
    const Masks blank{MbRegTypes::none, {0, 0}, {0, 0, 0, 0, 0, 0, 0, 0}};
    // The channel number is 4 for every status block in the table, also for the eight-channel
    // TK-403. The amount is the number of status bytes, 12 here and 4 for a pure output module.
    const Block status12{MbRegTypes::inputStatus, SlotIoType::status, 4, 12, 2, 1};
    const Block status4{MbRegTypes::inputStatus, SlotIoType::status, 4, 4, 2, 1};
    struct Case {
        const char* code;
        std::vector<Block> blocks;
        Masks masks;
    };
    // Some rows show how the counts differ. A TK-204 has 15 channels but its block covers all 16
    // coils of its two bytes, and a TK-302 splits its 15 into 8 inputs and 7 outputs. A TK-410
    // needs 8 registers for 4 channels, since a float takes two. Zero bytes per channel is an
    // integer division, such as 1 / 8, for channels that are single bits.
    const std::vector<Case> cases = {
        {"TK-101", {{MbRegTypes::inputStatus, SlotIoType::ioDI, 8, 8, 0, 1}}, blank},
        {"TK-204", {{MbRegTypes::coil, SlotIoType::ioDO, 15, 16, 0, 1}}, blank},
        {"TK-301",
         {{MbRegTypes::inputStatus, SlotIoType::ioDI, 8, 8, 0, 1},
          {MbRegTypes::coil, SlotIoType::ioDO, 8, 8, 0, 1}},
         blank},
        {"TK-302",
         {{MbRegTypes::inputStatus, SlotIoType::ioDI, 8, 8, 0, 1},
          {MbRegTypes::coil, SlotIoType::ioDO, 7, 8, 0, 1}},
         blank},
        {"TK-401",
         {{MbRegTypes::input, SlotIoType::ioAI, 4, 4, 2, 16}, status12},
         {MbRegTypes::statusReport, {0x88, 0x08}, {3, 15, 15, 0, 0, 0, 0, 0}}},
        {"TK-403",
         {{MbRegTypes::input, SlotIoType::ioAI, 8, 8, 2, 16}, status12},
         {MbRegTypes::statusReport, {0x88, 0x08}, {3, 255, 255, 0, 0, 0, 0, 0}}},
        {"TK-410",
         {{MbRegTypes::input, SlotIoType::ioAI, 4, 8, 4, 16, TempOptions::floatIEEE754}, status12},
         {MbRegTypes::statusReport, {0xA8, 0x08}, {5, 15, 15, 15, 0, 0, 0, 0}}},
        {"TK-501",
         {{MbRegTypes::holding, SlotIoType::ioAO, 4, 4, 2, 1}, status4},
         {MbRegTypes::statusReport, {0x08, 0x00}, {3, 0, 0, 0, 0, 0, 0, 0}}},
        {"TK-601",
         {{MbRegTypes::input, SlotIoType::ioAI, 4, 4, 2, 16},
          {MbRegTypes::holding, SlotIoType::ioAO, 2, 2, 2, 1},
          status12},
         {MbRegTypes::statusReport, {0x88, 0x08}, {3, 15, 15, 0, 0, 0, 0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        auto slot = CreateSlot::createSlotByCode(QString::fromLatin1(c.code));
        ASSERT_NE(slot, nullptr);
        // The loop indexes both lists, so a difference in length has to end the test here.
        ASSERT_EQ(slot->slotMapDescriptor.size(), c.blocks.size());
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            SCOPED_TRACE(i);
            const ModbusDescriptor& d = slot->slotMapDescriptor[i];
            const Block& e = c.blocks[i];
            EXPECT_EQ(d.regType, e.regType);
            EXPECT_EQ(d.ioType, e.ioType);
            EXPECT_EQ(d.channelNumber, e.channelNumber);
            EXPECT_EQ(d.regAmount, e.regAmount);
            EXPECT_EQ(d.bytesPerChannel, e.bytesPerChannel);
            EXPECT_EQ(d.regLengthBits, e.regLengthBits);
            EXPECT_EQ(d.tempOptions, e.tempOptions);
        }
        EXPECT_EQ(slot->statusDescriptor.regType, c.masks.regType);
        EXPECT_EQ(slot->statusDescriptor.bytesMask, bytesOf(c.masks.bytesMask));
        EXPECT_EQ(slot->statusDescriptor.bitsMask, bytesOf(c.masks.bitsMask));
    }
}

// ---- Rules every catalogue entry keeps ----

// The family a code names by its first digit ("TK-4xx": analog inputs).
int familyOf(const QString& code) {
    // Character 3 is the one after the "TK-" prefix, so TK-410 gives 4. Anything but a digit would
    // give 0, which has no entry in the group table used below.
    return code.mid(3, 1).toInt();
}

TEST(Catalogue, CodesAndIdsAreDistinctAndEveryLookupAgrees) {
    const auto& catalogue = moduleCatalogue();
    // A fixed count, to be raised together with the catalogue, so that a model cannot be added or
    // lost unnoticed.
    ASSERT_EQ(catalogue.size(), 34u);
    std::set<QString> codes;
    std::set<quint32> ids;
    for (size_t i = 0; i < catalogue.size(); ++i) {
        const ModelInfo& m = catalogue[i];
        SCOPED_TRACE(m.code.toStdString());
        codes.insert(m.code);
        ids.insert(m.id);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^TK-[1-6]\\d\\d$")).match(m.code).hasMatch());
        if (i > 0) {
            // A strict comparison of neighbours, which also rules out repeated codes. Text order
            // equals numeric order because the codes all have the same length.
            EXPECT_LT(catalogue[i - 1].code, m.code) << "the catalogue lists the models by code";
        }
        // Compares addresses: the lookups must return the catalogue's own entry and not a copy of
        // it, so the entries have to stay where they are in memory.
        EXPECT_EQ(findModelByCode(m.code), &m);
        EXPECT_EQ(findModelById(m.id), &m);
        EXPECT_EQ(catalogueId(m.code), m.id);
        EXPECT_EQ(&modelInfo(m.code), &m);
        // The group is the top byte of the ID: 0x346055EF belongs to group 0x34.
        EXPECT_EQ(m.groupCode(), quint8(m.id >> 24));
    }
    // A set drops repeated values, so a size equal to the catalogue's means that no two models
    // share a code or an ID.
    EXPECT_EQ(codes.size(), catalogue.size());
    EXPECT_EQ(ids.size(), catalogue.size());
    EXPECT_EQ(findModelByCode(QStringLiteral("TK-701")), nullptr);
    EXPECT_EQ(catalogueId(QStringLiteral("TK-701")), std::nullopt);
    // One above the ID of the TK-501, 0x440355E3. The lookup needs an exact match and does not
    // settle for the nearest entry.
    EXPECT_EQ(findModelById(0x440355E4), nullptr);
    EXPECT_THROW(modelInfo(QStringLiteral("TK-701")), std::out_of_range);
}

TEST(Catalogue, EveryModelIsBuiltByItsFamilysRules) {
    // Keyed by the first digit of the code, while moduleGroupLabel works from the ID, so the check
    // below ties the two numberings together.
    const std::map<int, QString> groupOfFamily = {{1, "Discrete Inputs"}, {2, "Discrete Outputs"},
                                                  {3, "Discrete Combo"},  {4, "Analog Inputs"},
                                                  {5, "Analog Outputs"},  {6, "Analog Combo"}};
    for (const ModelInfo& m : moduleCatalogue()) {
        SCOPED_TRACE(m.code.toStdString());
        const int family = familyOf(m.code);
        EXPECT_EQ(moduleGroupLabel(m.id), groupOfFamily.at(family));

        auto slot = CreateSlot::createSlot(m.id);
        ASSERT_NE(slot, nullptr);
        const SlotIoCfg& cfg = slot->slotCfg;
        EXPECT_EQ(cfg.name, m.code);
        EXPECT_EQ(cfg.id, m.id);
        EXPECT_EQ(slot->imagePath, QStringLiteral("assets/images/") + m.code + QStringLiteral(".png"));
        EXPECT_EQ(cfg.stopValues, QByteArray(16, '\0'));
        EXPECT_EQ(cfg.slotIndex, 0);
        // The data may be longer than what is sent, but not shorter. A TK-408 holds 64 bytes and
        // sends 8, and a TK-504 holds two and sends none.
        EXPECT_GE(cfg.configData.size(), cfg.configBytes) << "the initial data holds what is sent";
        // The class named after the code builds the same object.
        auto byCode = CreateSlot::createSlotByCode(m.code);
        ASSERT_NE(byCode, nullptr);
        // Comparing the JSON text covers every field that is saved in one step, without a
        // comparison operator for slots.
        EXPECT_EQ(byCode->toJson().dump(), slot->toJson().dump());

        if (family <= 3) { // discrete: bits only, nothing to configure
            EXPECT_EQ(dynamic_cast<AnalogInputSlot*>(slot.get()), nullptr);
            EXPECT_EQ(dynamic_cast<AnalogOutputSlot*>(slot.get()), nullptr);
            EXPECT_FALSE(slot->hasDigestConfigData());
            EXPECT_TRUE(std::holds_alternative<NoConfigNeededView>(slot->configScreen()));
            EXPECT_GT(cfg.digitalInputsBytes + cfg.digitalOutputsBytes, 0);
            // Byte counts are not negative, so a sum of zero means that each of the four is zero.
            EXPECT_EQ(cfg.analogInputsBytes + cfg.analogOutputsBytes + cfg.statusBytes + cfg.configBytes, 0);
            // Less is allowed because some modules leave a bit unused: a TK-204 has 15 channels in
            // its 16 bits.
            EXPECT_LE(cfg.channelCount, 8 * (cfg.digitalInputsBytes + cfg.digitalOutputsBytes));
            EXPECT_EQ(cfg.configData, bytesOf({0, 0}));
            EXPECT_TRUE(slot->statusBits.empty());
        } else if (family == 4) {
            EXPECT_NE(dynamic_cast<AnalogInputSlot*>(slot.get()), nullptr);
            EXPECT_TRUE(slot->hasDigestConfigData());
            EXPECT_TRUE(std::holds_alternative<ConfigScreenBuilder>(slot->configScreen()));
            // Four bytes per channel, whether or not the module measures temperature: 16 for four
            // channels, 32 for eight.
            EXPECT_EQ(cfg.analogInputsBytes, 4 * cfg.channelCount);
        } else {
            // Families 5 and 6 share this branch. The combos have the output slot's screen and no
            // digest step, even though they carry configuration bytes for their inputs.
            EXPECT_NE(dynamic_cast<AnalogOutputSlot*>(slot.get()), nullptr);
            EXPECT_FALSE(slot->hasDigestConfigData());
            EXPECT_TRUE(std::holds_alternative<AnalogOutputConfigView>(slot->configScreen()));
            EXPECT_GT(cfg.analogOutputsBytes, 0);
        }
        // Holds in both directions: status bytes without described bits fail just as described
        // bits without status bytes do.
        EXPECT_EQ(slot->statusBits.empty(), cfg.statusBytes == 0);
        for (const StatusRegisterInfo& b : slot->statusBits) {
            // Offsets start at 0 and so must stay below the count, while channels start at 1 and
            // may equal it.
            EXPECT_LT(b.byteOffset, cfg.statusBytes) << b.description.toStdString();
            EXPECT_LE(b.channel, cfg.channelCount) << b.description.toStdString();
            EXPECT_TRUE(b.tooltip.isEmpty());
        }

        // The register blocks the byte counts give: DI, DO, AI, AO, then the status bits.
        std::vector<ModbusDescriptor> expected;
        // Sets the fields that all blocks share and leaves the others at their defaults. The float
        // format and the list of status bits are added by the cases that need them.
        const auto block = [&](MbRegTypes reg, SlotIoType io, int channels, int amount, int bytesPerChannel,
                               int lengthBits) {
            ModbusDescriptor d;
            d.id = m.id;
            d.regType = reg;
            d.ioType = io;
            d.channelNumber = channels;
            d.regAmount = amount;
            d.bytesPerChannel = bytesPerChannel;
            d.regLengthBits = lengthBits;
            return d;
        };
        // Used as a divisor below, so a discrete model needs at least one channel. The division
        // drops the remainder: two bytes for 16 channels give 0 bytes per channel.
        const int c = cfg.channelCount;
        if (const int b = cfg.digitalInputsBytes; b > 0)
            expected.push_back(block(MbRegTypes::inputStatus, SlotIoType::ioDI, 8 * b, 8 * b, b / c, 1));
        if (const int b = cfg.digitalOutputsBytes; b > 0) {
            // Three cases. With a multiple of 8 each output byte counts in full: a TK-301 has 16
            // channels and one output byte, so 8. A TK-302 has 15 channels and one output byte,
            // and as its inputs take 8, 7 remain. Otherwise all channels are outputs, as with the
            // 15 of a TK-204.
            const int channels = c % 8 == 0 ? 8 * b : (c == 15 && b == 1 ? 7 : c);
            expected.push_back(block(MbRegTypes::coil, SlotIoType::ioDO, channels, 8 * b, b / c, 1));
        }
        if (const int b = cfg.analogInputsBytes; b > 0) {
            // A channel takes four bytes of input data. Temperature modules expose them as two
            // 16-bit registers holding a float, so a TK-410 has 16 / 2 = 8 registers. The others
            // expose one register of two bytes per channel, so a TK-401 has 16 / 4 = 4.
            ModbusDescriptor d =
                block(MbRegTypes::input, SlotIoType::ioAI, b / 4, cfg.isTemperatureSlot ? b / 2 : b / 4,
                      cfg.isTemperatureSlot ? 4 : 2, 16);
            d.tempOptions = cfg.isTemperatureSlot ? TempOptions::floatIEEE754 : TempOptions::none;
            expected.push_back(d);
        }
        // Also four bytes per channel and one register for each: the eight output bytes of a
        // TK-601 give two.
        if (const int b = cfg.analogOutputsBytes; b > 0)
            expected.push_back(block(MbRegTypes::holding, SlotIoType::ioAO, b / 4, b / 4, 2, 1));
        if (cfg.statusBytes > 0) {
            // The 4 is fixed and does not follow the module's channel count; only the amount
            // varies with the status bytes.
            ModbusDescriptor d = block(MbRegTypes::inputStatus, SlotIoType::status, 4, cfg.statusBytes, 2, 1);
            d.statusRegisters = slot->statusBits;
            expected.push_back(d);
        }
        // The blocks are compared by position below, so their order is part of what is checked,
        // and a different count has to stop the test first.
        ASSERT_EQ(slot->slotMapDescriptor.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            EXPECT_EQ(slot->slotMapDescriptor[i].toJson().dump(), expected[i].toJson().dump()) << i;

        // The status masks: a bit per described status byte, then the described bits of each.
        const StatusRegDescriptor& sd = slot->statusDescriptor;
        // Without status bytes the descriptor keeps its blank state, even its ID stays 0, and
        // there are no masks to work out for this model.
        if (cfg.statusBytes == 0) {
            EXPECT_EQ(sd.id, 0u);
            EXPECT_EQ(sd.regType, MbRegTypes::none);
            EXPECT_EQ(sd.bytesMask, QByteArray(2, '\0'));
            EXPECT_EQ(sd.bitsMask, QByteArray(8, '\0'));
            continue;
        }
        // One flag per status byte, which limits the scheme to 16 status bytes. Offset 11 sets
        // 0x0800.
        quint16 bytes = 0;
        // An ordered map, because the masks must follow in ascending order of their bytes. A hash
        // map would lose that order.
        std::map<int, int> bitsOf;
        for (const StatusRegisterInfo& b : slot->statusBits) {
            bytes |= quint16(1u << b.byteOffset);
            // Collects the bits of one byte: for a TK-410, bits 0 and 2 of byte 3 give 1 + 4 = 5.
            bitsOf[b.byteOffset] |= 1 << b.bitOffset;
        }
        std::vector<int> bits;
        for (const auto& [byteOffset, mask] : bitsOf)
            bits.push_back(mask);
        // Fills up to eight entries, yet a module with more described bytes than that would keep
        // all of its masks.
        bits.resize(std::max<size_t>(bits.size(), 8), 0);
        EXPECT_EQ(sd.id, m.id);
        EXPECT_EQ(sd.regType, MbRegTypes::statusReport);
        EXPECT_EQ(sd.slotIndex, 0);
        // The low half goes first: the flags 0x0888 become the bytes 88 08.
        EXPECT_EQ(sd.bytesMask, bytesOf({bytes & 0xFF, bytes >> 8}));
        EXPECT_EQ(sd.bitsMask, bytesOf(bits));
    }
}

// ---- The factory's fallback, its log lines, the add-module dialog ----

TEST(CreateSlot, UnknownIdsGiveATk106CarryingItsOwnId) {
    // The two extremes of the range and two near misses, one above the ID of the TK-501 and one
    // below that of the TK-106.
    for (quint32 id : {0u, 0xFFFFFFFFu, 0x440355E4u, 0x04A000E6u}) {
        auto slot = CreateSlot::createSlot(id);
        ASSERT_NE(slot, nullptr);
        // The slot does not keep the ID that was asked for. A caller that has to notice an unknown
        // module must compare the IDs itself, since the result is neither null nor marked.
        EXPECT_EQ(slot->slotCfg.name, QStringLiteral("TK-106")) << std::hex << id;
        EXPECT_EQ(slot->slotCfg.id, 0x04A000E7u);
    }
    EXPECT_EQ(CreateSlot::createSlot(0x44035584)->slotCfg.name, QStringLiteral("TK-502"));
    EXPECT_EQ(CreateSlot::createSlot(0x34A055EB)->slotCfg.name, QStringLiteral("TK-404"));
    // The lookup by code has no fallback and gives null, so callers have to check for it, unlike
    // with createSlot.
    EXPECT_EQ(CreateSlot::createSlotByCode(QStringLiteral("TK-701")), nullptr);
}

TEST(CreateSlot, ConstructorsWriteTheirCreationLine) {
    // Both captures must be running before the first slot is built, because the lines are written
    // by the constructors.
    testing::internal::CaptureStdout();
    testsupport::LogCapture log;
    TK101 discrete;
    TK410 temperature;
    auto combo = CreateSlot::createSlot(0x5461A7E3);
    auto output = CreateSlot::createSlot(0x440555E8);
    // Ends the capture before the checks start, so that their failure messages reach the console
    // and do not land in the captured text.
    const std::string console = testing::internal::GetCapturedStdout();

    EXPECT_NE(console.find("Slot TK-101 created\n"), std::string::npos);
    EXPECT_NE(console.find("Slot TK-410 created\n"), std::string::npos);
    EXPECT_NE(console.find("Slot TK-503 created\n"), std::string::npos);
    EXPECT_EQ(console.find("TK-601"), std::string::npos); // the combos use the application log
    EXPECT_TRUE(log.contains(QStringLiteral("Slot TK-601 created")));
    // The two outputs are kept apart: a line written to the console must not turn up in the
    // application log as well.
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
    // The loop reads both lists by index, so their lengths must agree before it runs. Groups and
    // codes are compared in order, as the dialog lists them.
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
    // List equality includes the order. The list may also name codes that the catalogue does not
    // have, such as TK-701, which the lookup test above expects to be unknown.
    EXPECT_EQ(hiddenModelCodes(), hidden);

    EXPECT_EQ(moduleGroupLabel(0x04A000E8), QStringLiteral("Discrete Inputs"));
    // This is the TK-102, whose ID starts with 0x05 where the TK-101's starts with 0x04. More than
    // one top byte can lead to the same group.
    EXPECT_EQ(moduleGroupLabel(0x052000E9), QStringLiteral("Discrete Inputs"));
    EXPECT_EQ(moduleGroupLabel(0x5461A7E3), QStringLiteral("Analog Combo"));
    // Top bytes 0x06 and 0xFF belong to no group, and the label is then an empty optional, not an
    // empty text.
    EXPECT_EQ(moduleGroupLabel(0x06000000), std::nullopt);
    EXPECT_EQ(moduleGroupLabel(0xFF000000), std::nullopt);

    // Hidden models stay buildable from their IDs.
    EXPECT_EQ(CreateSlot::createSlot(0x04A000E8)->slotCfg.name, QStringLiteral("TK-101"));
    EXPECT_EQ(CreateSlot::createSlot(0x34608CEE)->slotCfg.name, QStringLiteral("TK-408"));
}

} // namespace
