#pragma once
// Base of the analog input models TK-401 .. TK-410: the screen state of an analog input module
// (channels, module-wide options, per-channel ranges) and its translations to and from the
// configuration bytes. Byte 0 = 0x40 channel marker, byte 1 = index of the highest enabled
// channel; option pairs (marker, code): burnout 0x60 at bytes 2/3, range 0x20 at 4/5,
// filter 0x80 at 6/7. "Float Behavior" is the tempOptions of the first register block.

#include "modules/Slot.h"

#include <QList>
#include <QStringList>

namespace tarvek {

class AnalogInputSlot : public Slot {
public:
    QStringList channelNames;
    QList<bool> enabledChannels; // always a prefix: channels 1..k on
    QStringList rangeOptions;    // thermocouple model only
    QStringList channelRanges;   // thermocouple model only
    OptionMap options;
    SelectedOptions selectedOptions;

    // Option names the base understands.
    static const QString burnoutUnits;  // "Burnout Units"
    static const QString range;         // "Range"
    static const QString digitalFilter; // "Digital Filter"
    static const QString floatBehavior; // "Float Behavior"

    SlotConfigView configScreen(bool showImage = true) override;

    bool hasDigestConfigData() const override { return true; }
    // Plain models: digestChannels.
    void digestConfigData() override;
    // Screen state to bytes; plain models: parseChannels.
    virtual void updateConfigData(const SelectedOptions& selected, const QList<bool>& enabled,
                                  const QStringList& ranges);

    // Channel flags to bytes 0 and 1 (the last enabled channel; 0 when none is).
    void parseChannels(const QList<bool>& enabled);
    // Module-wide options to bytes 2..7 and the first block's tempOptions. A label that is not
    // in its option table throws std::out_of_range.
    virtual void parseAdditionalOptions(const SelectedOptions& selected);
    // Per-channel range labels to bytes 2i + 4 (0x21 + i) and 2i + 5 (position in rangeOptions).
    void parseEachChannelSelectedRange(const QStringList& ranges);

    // Bytes 0 and 1 to enabledChannels. A byte 1 at or beyond the channel count enables every
    // channel and then throws std::out_of_range.
    void digestChannels();
    // Bytes 2..7 and tempOptions to selectedOptions. A code that is not in its option table,
    // or a temperature slot whose first block has tempOptions none, throws std::out_of_range;
    // options handled before keep their new selection.
    virtual void digestAdditionalOptions();
    // Bytes 2i + 5 to channelRanges; a code outside rangeOptions throws std::out_of_range.
    void digestEachChannelSelectedRange();

protected:
    explicit AnalogInputSlot(const ModelInfo& model);

    // Checked access to configData (std::out_of_range past its end).
    quint8 configByte(int index) const;
    void setConfigByte(int index, int value);
    // The code of a label in an option table (std::out_of_range when absent).
    int optionCode(const QString& option, const QString& label) const;
    // The label of a code in an option table (std::out_of_range when absent).
    QString optionLabel(const QString& option, int code) const;
    // The first register block (holds the float behaviour); std::out_of_range when there is none.
    ModbusDescriptor& firstBlock();
    const ModbusDescriptor& firstBlock() const;
    void logConfigData() const;
};

} // namespace tarvek
