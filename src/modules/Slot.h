#pragma once
// A slot: one plug-in module of the coupler. Base class of every model (one class per model
// code, built from its catalogue entry); owns the I/O configuration record, the register
// blocks and the status descriptor. Slots are owned through std::unique_ptr<Slot>.

#include "modules/ConfigScreenBuilder.h"
#include "modules/ModbusDataStructure.h"
#include "modules/SlotIoCfg.h"

#include <QByteArray>
#include <QString>

#include <nlohmann/json.hpp>

#include <vector>

namespace tarvek {

struct ModelInfo;

class Slot {
public:
    Slot(); // base initialization: empty name, fresh SlotIoCfg, no blocks, blank status descriptor
    virtual ~Slot();
    Slot(const Slot&) = delete;
    Slot& operator=(const Slot&) = delete;

    QString imagePath; // "assets/images/" + model code + ".png"
    SlotIoCfg slotCfg;
    std::vector<ModbusDescriptor> slotMapDescriptor;
    std::vector<StatusRegisterInfo> statusBits; // the model's own bits
    StatusRegDescriptor statusDescriptor;

    const QString& name() const { return slotCfg.name; }

    SlotIoCfg& getSlotCfg() { return slotCfg; }
    const SlotIoCfg& getSlotCfg() const { return slotCfg; }

    // Stores the coupler's values for this slot (after reading the I/O configuration block).
    void setSlotCfg(const QByteArray& configData, int configBytes, const QByteArray& stopValues);

    // Whether the model re-derives its screen state from configData (analog input models).
    virtual bool hasDigestConfigData() const { return false; }
    // Re-derives the screen state from slotCfg.configData. Models without one throw
    // TarvekException, which callers log before going on with the next slot.
    virtual void digestConfigData();

    // The configuration view: "No Config Needed" here; analog models override.
    virtual SlotConfigView configScreen(bool showImage = true);

    // The slot record of configuration files: "slotCfg", "slotMapDescriptor", "statusDescriptor".
    nlohmann::ordered_json toJson() const;
    // Applied to a slot freshly built for the record's ID. Throws TarvekException or
    // std::out_of_range on malformed input (the slot may then be partly filled).
    void fromJson(const nlohmann::ordered_json& j);

    // Register map: appends the blocks for cfg's byte counts and, with status bytes, builds the
    // status descriptor from statusBits and attaches the bits (initializeStatusBits).
    void generateSlotModbusTableByCfg(const SlotIoCfg& cfg);
    // Puts statusBits into the first status block, appending one if there is none.
    void initializeStatusBits();
    // A fresh status block: inputStatus / status, regAmount = statusBytes.
    ModbusDescriptor makeBaseStatusDescriptor() const;

protected:
    // The constructor skeleton of every model: base initialization, catalogue data, status
    // bits, register blocks, the "Slot <code> created" line and the picture path.
    explicit Slot(const ModelInfo& model);
};

} // namespace tarvek
