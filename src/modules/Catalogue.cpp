/*
 * Holds the module table and answers questions about it: lookup by code or id, the bits of a
 * status set, the group of an id and the models offered for adding. The table is built once on
 * first use and stays unchanged, so the pointers and references handed out remain valid. A model's
 * group is not stored in its row but read from the top byte of its id. addModuleLists joins table,
 * groups and hidden codes into the lists to choose from.
 */
#include "modules/Catalogue.h"

#include <stdexcept>

namespace tarvek {

namespace {

using B = ModelBase;
using S = StatusBitSet;

ModelInfo discrete(const char* code, quint32 id, int di, int dout, int channels) {
    ModelInfo m;
    m.code = QString::fromLatin1(code);
    m.id = id;
    m.base = B::slot;
    m.digitalInputsBytes = di;
    m.digitalOutputsBytes = dout;
    m.channelCount = channels;
    m.initialConfigData = {0, 0};
    return m;
}

// Leaves the digital sizes at their ModelInfo defaults. Byte sizes and channel count are passed
// separately and not checked against each other; in the table each analog row comes to four data
// bytes per channel, as with 16 + 8 bytes for the 6 channels of TK-601.
ModelInfo analog(const char* code, quint32 id, B base, int ai, int ao, int status, int config, int channels,
                 std::vector<quint8> configData, bool temp, S set, bool channelNames) {
    ModelInfo m;
    m.code = QString::fromLatin1(code);
    m.id = id;
    m.base = base;
    m.analogInputsBytes = ai;
    m.analogOutputsBytes = ao;
    m.statusBytes = status;
    m.configBytes = config;
    m.channelCount = channels;
    m.initialConfigData = std::move(configData);
    m.isTemperatureSlot = temp;
    m.statusBitSet = set;
    m.hasChannelNames = channelNames;
    return m;
}

// Row order matters: lookups return the first match and addModuleLists keeps this order within a
// group. The top byte of an id must be one of the codes in moduleGroups, or addModuleLists leaves
// the model out without an error.
std::vector<ModelInfo> buildCatalogue() {
    const B ai = B::analogInputSlot;
    const B ao = B::analogOutputSlot;
    // These two lists are 18 and 20 bytes long, matching the Cfg column of the TK-407 and TK-410
    // rows; change both together.
    const std::vector<quint8> tk407 = {64, 3, 0, 0, 32, 3, 0, 0, 33, 3, 0, 0, 34, 3, 0, 0, 35, 3};
    const std::vector<quint8> tk410 = {64, 3, 96, 5, 33, 0, 34, 0, 35, 0, 36, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    return {
        //        code      ID          DI DO channels
        discrete("TK-101", 0x04A000E8, 1, 0, 8),
        discrete("TK-102", 0x052000E9, 2, 0, 16),
        discrete("TK-103", 0x04A000E5, 1, 0, 8),
        discrete("TK-104", 0x04A000E1, 1, 0, 8),
        discrete("TK-105", 0x052000E2, 2, 0, 16),
        discrete("TK-106", 0x04A000E7, 1, 0, 8),
        discrete("TK-107", 0x04A000E2, 1, 0, 8),
        discrete("TK-201", 0x140400ED, 0, 1, 8),
        discrete("TK-202", 0x140500E1, 0, 1, 8),
        discrete("TK-203", 0x140500E2, 0, 1, 8),
        discrete("TK-204", 0x140800E5, 0, 2, 15),
        discrete("TK-205", 0x140800E6, 0, 2, 15),
        discrete("TK-206", 0x140400EF, 0, 1, 8),
        discrete("TK-207", 0x140400F1, 0, 2, 16),
        discrete("TK-208", 0x140500E6, 0, 1, 8),
        discrete("TK-301", 0x24A500E1, 1, 1, 16),
        discrete("TK-302", 0x24A500E2, 1, 1, 15),
        discrete("TK-303", 0x24A500E3, 1, 1, 15),
        //      code      ID          base AI  AO St Cfg Ch configData      temp   status  names
        analog("TK-401", 0x346055EF, ai, 16, 0, 12, 2, 4, {64, 3}, false, S::ai4, true),
        analog("TK-402", 0x346055F0, ai, 16, 0, 12, 2, 4, {64, 3}, false, S::ai4, true),
        analog("TK-403", 0x34A055EA, ai, 32, 0, 12, 2, 8, {64, 7}, false, S::ai8, true),
        analog("TK-404", 0x34A055EB, ai, 32, 0, 12, 2, 8, {64, 7}, false, S::ai8, true),
        analog("TK-405", 0x346055E2, ai, 16, 0, 12, 2, 4, {64, 3}, false, S::ai4, true),
        analog("TK-406", 0x346055E3, ai, 16, 0, 12, 2, 4, {64, 3}, false, S::ai4, true),
        analog("TK-407", 0x346055E1, ai, 16, 0, 12, 18, 4, tk407, false, S::ai4, true),
        analog("TK-408", 0x34608CEE, ai, 16, 0, 12, 8, 4, {}, true, S::temp, true),
        analog("TK-409", 0x346055E8, ai, 16, 0, 12, 8, 4, {}, true, S::temp, true),
        analog("TK-410", 0x34608CE1, ai, 16, 0, 12, 20, 4, tk410, true, S::temp, true),
        analog("TK-501", 0x440355E3, ao, 0, 16, 4, 0, 4, {0, 0}, false, S::ao, false),
        analog("TK-502", 0x44035584, ao, 0, 16, 4, 0, 4, {64, 3}, false, S::ao, false),
        analog("TK-503", 0x440555E8, ao, 0, 32, 4, 0, 8, {64, 3}, false, S::ao, false),
        analog("TK-504", 0x440555E9, ao, 0, 32, 4, 0, 8, {64, 3}, false, S::ao, false),
        analog("TK-601", 0x5461A7E3, ao, 16, 8, 12, 2, 6, {64, 3}, false, S::ai4, false),
        analog("TK-602", 0x5461A7E4, ao, 16, 8, 12, 2, 6, {64, 3}, false, S::ai4, false),
    };
}

// Channel 0 marks a bit that concerns the whole module; real channels count from 1.
StatusRegisterInfo bit(const QString& description, int byteOffset, int bitOffset, int channel) {
    return StatusRegisterInfo{description, QString(), byteOffset, bitOffset, channel};
}

// Module bits, then per channel "Under range" (byte 7) and "Over range" (byte 11).
std::vector<StatusRegisterInfo> analogInputBits(int channels) {
    std::vector<StatusRegisterInfo> bits = {bit(QStringLiteral("Module diagnostics failure"), 3, 0, 0),
                                            bit(QStringLiteral("24V Missing"), 3, 1, 0)};
    // Channel c sits in bit c - 1, so one byte holds at most 8 channels: channel 8 is bit 7. The
    // highest offset used is 11, within the 12 status bytes of the rows with this set.
    for (int c = 1; c <= channels; ++c)
        bits.push_back(bit(QStringLiteral("Ch %1 Under range").arg(c), 7, c - 1, c));
    for (int c = 1; c <= channels; ++c)
        bits.push_back(bit(QStringLiteral("Ch %1 Over range").arg(c), 11, c - 1, c));
    return bits;
}

// Fixed at four channels, like the rows that use this set. Byte 5 carries burnout bits, which
// analogInputBits does not have, and byte 3 reports readiness in bit 2 instead of the 24V supply
// in bit 1.
std::vector<StatusRegisterInfo> temperatureBits() {
    std::vector<StatusRegisterInfo> bits = {bit(QStringLiteral("Module diagnostics failure"), 3, 0, 0),
                                            bit(QStringLiteral("Module not ready"), 3, 2, 0)};
    for (int c = 1; c <= 4; ++c)
        bits.push_back(bit(QStringLiteral("Ch %1 Burnout").arg(c), 5, c - 1, c));
    for (int c = 1; c <= 4; ++c)
        bits.push_back(bit(QStringLiteral("Ch %1 Under Range").arg(c), 7, c - 1, c));
    for (int c = 1; c <= 4; ++c)
        bits.push_back(bit(QStringLiteral("Ch %1 Over Range").arg(c), 11, c - 1, c));
    return bits;
}

} // namespace

const std::vector<ModelInfo>& moduleCatalogue() {
    static const std::vector<ModelInfo> catalogue = buildCatalogue();
    return catalogue;
}

// Exact, case-sensitive match. The pointer leads into the static table, so callers must not free
// it.
const ModelInfo* findModelByCode(const QString& code) {
    for (const auto& m : moduleCatalogue())
        if (m.code == code)
            return &m;
    return nullptr;
}

const ModelInfo* findModelById(quint32 id) {
    for (const auto& m : moduleCatalogue())
        if (m.id == id)
            return &m;
    return nullptr;
}

std::optional<quint32> catalogueId(const QString& code) {
    if (const ModelInfo* m = findModelByCode(code))
        return m->id;
    return std::nullopt;
}

// For callers that take the code as known: an unknown one throws, where findModelByCode returns
// nullptr.
const ModelInfo& modelInfo(const QString& code) {
    if (const ModelInfo* m = findModelByCode(code))
        return *m;
    throw std::out_of_range(("Model code not in the catalogue: " + code).toStdString());
}

std::vector<StatusRegisterInfo> statusBitSet(StatusBitSet set) {
    // With no default label, a compiler that checks enum switches can report a new set left out
    // here; the final return covers a value outside the enum.
    switch (set) {
    case StatusBitSet::none:
        return {};
    case StatusBitSet::ao:
        return {bit(QStringLiteral("Module diagnostics failure"), 3, 0, 0),
                bit(QStringLiteral("24V Missing"), 3, 1, 0)};
    case StatusBitSet::ai4:
        return analogInputBits(4);
    case StatusBitSet::ai8:
        return analogInputBits(8);
    case StatusBitSet::temp:
        return temperatureBits();
    }
    return {};
}

// The numbers are the top byte of the module id in decimal: 0x05 is 5, 0x14 is 20, 0x54 is 84.
// QT_TRANSLATE_NOOP only marks the text for translation, so label holds the source text and has to
// be translated where it is shown.
const std::vector<ModuleGroup>& moduleGroups() {
    static const std::vector<ModuleGroup> groups = {
        {QStringLiteral(QT_TRANSLATE_NOOP("modules", "Discrete Inputs")), {4, 5}},
        {QStringLiteral(QT_TRANSLATE_NOOP("modules", "Discrete Outputs")), {20}},
        {QStringLiteral(QT_TRANSLATE_NOOP("modules", "Discrete Combo")), {36}},
        {QStringLiteral(QT_TRANSLATE_NOOP("modules", "Analog Inputs")), {52}},
        {QStringLiteral(QT_TRANSLATE_NOOP("modules", "Analog Outputs")), {68}},
        {QStringLiteral(QT_TRANSLATE_NOOP("modules", "Analog Combo")), {84}},
    };
    return groups;
}

std::optional<QString> moduleGroupLabel(quint32 id) {
    // For TK-102, 0x052000E9 gives 5, which is Discrete Inputs.
    const quint8 top = quint8((id >> 24) & 0xFF);
    for (const auto& g : moduleGroups())
        for (quint8 code : g.groupCodes)
            if (code == top)
                return g.label;
    return std::nullopt;
}

// Hides a model from addModuleLists only; findModelByCode and findModelById still return it. A
// code listed here needs no row in the catalogue.
const QStringList& hiddenModelCodes() {
    static const QStringList hidden = {
        QStringLiteral("TK-202"), QStringLiteral("TK-203"), QStringLiteral("TK-104"),
        QStringLiteral("TK-101"), QStringLiteral("TK-201"), QStringLiteral("TK-401"),
        QStringLiteral("TK-402"), QStringLiteral("TK-405"), QStringLiteral("TK-406"),
        QStringLiteral("TK-408"), QStringLiteral("TK-409"), QStringLiteral("TK-501"),
        QStringLiteral("TK-502"), QStringLiteral("TK-701"), QStringLiteral("TK-407"),
        QStringLiteral("TK-703"), QStringLiteral("TK-702"), QStringLiteral("TK-107"),
        QStringLiteral("TK-208"), QStringLiteral("TK-209"), QStringLiteral("TK-411"),
        QStringLiteral("TK-210"),
    };
    return hidden;
}

std::vector<ModuleGroupList> addModuleLists() {
    std::vector<ModuleGroupList> lists;
    // One list per group comes first, in group order, so a group whose models are all hidden still
    // appears, empty.
    for (const auto& g : moduleGroups())
        lists.push_back({g.label, {}});
    for (const auto& m : moduleCatalogue()) {
        if (hiddenModelCodes().contains(m.code))
            continue;
        const auto label = moduleGroupLabel(m.id);
        if (!label)
            continue;
        // Matched by label, so labels must stay unique or a model would land in two lists.
        // Discrete Inputs ends up with TK-102, TK-103, TK-105 and TK-106.
        for (auto& l : lists)
            if (l.label == *label)
                l.codes.append(m.code);
    }
    return lists;
}

} // namespace tarvek
