#pragma once
// The module catalogue: the 34 known models (code, ID and constructor data) in their fixed
// order, the module groups of the add-module dialog, the codes that dialog never lists, and
// the status-bit sets of the analog families.

#include "modules/ModbusDataStructure.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace tarvek {

// The class a model derives from.
enum class ModelBase { slot, analogInputSlot, analogOutputSlot };

enum class StatusBitSet { none, ao, ai4, ai8, temp };

struct ModelInfo {
    QString code; // "TK-101": slot name, picture name, class name without the hyphen
    quint32 id = 0;
    ModelBase base = ModelBase::slot;
    int digitalInputsBytes = 0;
    int digitalOutputsBytes = 0;
    int analogInputsBytes = 0;
    int analogOutputsBytes = 0;
    int statusBytes = 0;
    int configBytes = 0;
    int channelCount = 0;
    std::vector<quint8> initialConfigData; // empty: the 64 zero bytes of a fresh SlotIoCfg
    bool isTemperatureSlot = false;
    StatusBitSet statusBitSet = StatusBitSet::none;
    bool hasChannelNames = false; // "Channel 1" .. "Channel n" (analog input models)

    quint8 groupCode() const { return quint8((id >> 24) & 0xFF); }
};

// The 34 models in catalogue order (the factory and the add-module dialog walk this order).
const std::vector<ModelInfo>& moduleCatalogue();

// Catalogue lookups; nullptr / nullopt when the code or ID is not in the catalogue.
const ModelInfo* findModelByCode(const QString& code);
const ModelInfo* findModelById(quint32 id);
std::optional<quint32> catalogueId(const QString& code);

// The catalogue entry of a code that must exist (model constructors); throws std::out_of_range.
const ModelInfo& modelInfo(const QString& code);

// The status bits of a set, in order; every tooltip is "".
std::vector<StatusRegisterInfo> statusBitSet(StatusBitSet set);

// Module groups: the add-module dialog's sections, in order.
struct ModuleGroup {
    QString label;
    std::vector<quint8> groupCodes; // top byte(s) of the IDs
};
const std::vector<ModuleGroup>& moduleGroups();

// The group label of an ID, by its top byte; nullopt when the byte belongs to no group.
std::optional<QString> moduleGroupLabel(quint32 id);

// The 22 model codes the add-module dialog never lists, in their fixed order.
const QStringList& hiddenModelCodes();

// The add-module dialog's lists: every group (in order) with the catalogue codes of that group
// that are not hidden, in catalogue order.
struct ModuleGroupList {
    QString label;
    QStringList codes;
};
std::vector<ModuleGroupList> addModuleLists();

} // namespace tarvek
