/*
 * Translates between the state an analog input screen edits and the raw bytes in
 * slotCfg.configData. The digest methods read the bytes into enabledChannels, selectedOptions and
 * channelRanges; the parse methods write bytes from the arguments handed over by the screen and
 * leave those three fields alone. A model chooses which of them run, and in what order, by
 * overriding updateConfigData and digestConfigData. Failed lookups and bad indexes throw
 * std::out_of_range, and steps completed before the throw stay in effect.
 */
#include "modules/analog_inputs/AnalogInputSlot.h"

#include "common/Log.h"
#include "modules/Catalogue.h"

#include <stdexcept>

namespace tarvek {

const QString AnalogInputSlot::burnoutUnits = QStringLiteral("Burnout Units");
const QString AnalogInputSlot::range = QStringLiteral("Range");
const QString AnalogInputSlot::digitalFilter = QStringLiteral("Digital Filter");
const QString AnalogInputSlot::floatBehavior = QStringLiteral("Float Behavior");

namespace {
constexpr int kChannelMarker = 0x40;
constexpr int kBurnoutMarker = 0x60;
constexpr int kRangeMarker = 0x20;
constexpr int kFilterMarker = 0x80;
// Base value to which the zero-based channel index is added: four channels use 0x21 to 0x24, so
// none of them equals the module-wide 0x20 that can also stand at byte 4.
constexpr int kChannelRangeMarker = 0x21;

[[noreturn]] void rangeError(const QString& message) {
    throw std::out_of_range(message.toStdString());
}
} // namespace

// Calls digestChannels directly because a derived model's option tables do not exist yet; such a
// model digests again at the end of its own constructor. A channelCount of 0 ends in the throw of
// digestChannels.
AnalogInputSlot::AnalogInputSlot(const ModelInfo& model) : Slot(model) {
    for (int i = 1; i <= model.channelCount; ++i) {
        channelNames.append(QStringLiteral("Channel %1").arg(i));
        enabledChannels.append(false);
    }
    digestChannels();
}

SlotConfigView AnalogInputSlot::configScreen(bool showImage) {
    ConfigScreenBuilder b;
    b.channelNames = &channelNames;
    b.rangeOptions = &rangeOptions;
    b.options = &options;
    b.imagePath = imagePath;
    // The lambda captures this, so the slot must still exist whenever the callback runs. The call
    // is virtual and therefore reaches the model's own updateConfigData.
    b.onChanged = [this](const SelectedOptions& s, const QList<bool>& e, const QStringList& r) {
        updateConfigData(s, e, r);
    };
    b.selectedOptions = &selectedOptions;
    b.enabledChannels = &enabledChannels;
    b.channelRanges = &channelRanges;
    b.showImage = showImage;
    return b;
}

void AnalogInputSlot::digestConfigData() {
    digestChannels();
}

void AnalogInputSlot::updateConfigData(const SelectedOptions& selected, const QList<bool>& enabled,
                                       const QStringList& ranges) {
    parseChannels(enabled);
    logConfigData();
}

quint8 AnalogInputSlot::configByte(int index) const {
    if (index < 0 || index >= slotCfg.configData.size()) {
        rangeError(QStringLiteral("Slot %1: configuration byte %2 is past the %3 bytes of configData")
                       .arg(name())
                       .arg(index)
                       .arg(slotCfg.configData.size()));
    }
    // Plain char may be signed; without the cast a stored 0x80 could come back as -128 and fail to
    // match kFilterMarker.
    return quint8(slotCfg.configData[index]);
}

void AnalogInputSlot::setConfigByte(int index, int value) {
    if (index < 0 || index >= slotCfg.configData.size()) {
        rangeError(QStringLiteral("Slot %1: configuration byte %2 is past the %3 bytes of configData")
                       .arg(name())
                       .arg(index)
                       .arg(slotCfg.configData.size()));
    }
    // Keeps the low eight bits only, so 0x140 would be stored as 0x40.
    slotCfg.configData[index] = char(quint8(value & 0xFF));
}

int AnalogInputSlot::optionCode(const QString& option, const QString& label) const {
    const OptionTable* table = options.find(option);
    if (!table)
        rangeError(QStringLiteral("Slot %1 has no option \"%2\"").arg(name(), option));
    // Searches the table backwards, from label to code, so the caller must pass the label text
    // exactly as the table holds it.
    const auto code = table->keyOf(label);
    if (!code)
        rangeError(
            QStringLiteral("Slot %1: \"%2\" is not a label of option \"%3\"").arg(name(), label, option));
    return *code;
}

QString AnalogInputSlot::optionLabel(const QString& option, int code) const {
    const OptionTable* table = options.find(option);
    if (!table)
        rangeError(QStringLiteral("Slot %1 has no option \"%2\"").arg(name(), option));
    const QString* label = table->find(code);
    if (!label)
        rangeError(QStringLiteral("Slot %1: code %2 is not a code of option \"%3\"")
                       .arg(name())
                       .arg(code)
                       .arg(option));
    return *label;
}

ModbusDescriptor& AnalogInputSlot::firstBlock() {
    if (slotMapDescriptor.empty())
        rangeError(QStringLiteral("Slot %1 has no register block").arg(name()));
    return slotMapDescriptor.front();
}

const ModbusDescriptor& AnalogInputSlot::firstBlock() const {
    if (slotMapDescriptor.empty())
        rangeError(QStringLiteral("Slot %1 has no register block").arg(name()));
    return slotMapDescriptor.front();
}

void AnalogInputSlot::logConfigData() const {
    QStringList bytes;
    // Stops at the shorter of the declared length and the real array, so short data cannot be
    // indexed past its end. Values print as unsigned decimals: 0x40 appears as 64.
    for (int i = 0; i < slotCfg.configBytes && i < slotCfg.configData.size(); ++i)
        bytes.append(QString::number(quint8(slotCfg.configData[i])));
    consoleLine(QString());
    consoleLine(QStringLiteral("configData: [") + bytes.join(QStringLiteral(", ")) + QLatin1Char(']'));
}

// Stores one index instead of a flag per channel: on, on, on, off gives last = 2 and the bytes
// 0x40, 2, which digestChannels turns back into channels 1 to 3.
void AnalogInputSlot::parseChannels(const QList<bool>& enabled) {
    int last = 0;
    for (int i = 0; i < enabled.size(); ++i)
        if (enabled[i])
            last = i;
    setConfigByte(0, kChannelMarker);
    setConfigByte(1, last);
}

void AnalogInputSlot::parseAdditionalOptions(const SelectedOptions& selected) {
    if (const QString* label = selected.find(burnoutUnits)) {
        // The label is resolved before either byte is written, so an unknown one throws with this
        // pair unchanged, while pairs handled earlier keep their new bytes. An option absent from
        // selected leaves its bytes as they were.
        const int code = optionCode(burnoutUnits, *label);
        setConfigByte(2, kBurnoutMarker);
        setConfigByte(3, code);
    }
    if (const QString* label = selected.find(range)) {
        const int code = optionCode(range, *label);
        setConfigByte(4, kRangeMarker);
        setConfigByte(5, code);
    }
    if (const QString* label = selected.find(digitalFilter)) {
        const int code = optionCode(digitalFilter, *label);
        setConfigByte(6, kFilterMarker);
        setConfigByte(7, code);
    }
    if (const QString* label = selected.find(floatBehavior))
        firstBlock().tempOptions = enumFromIndex<TempOptions>(optionCode(floatBehavior, *label));
}

void AnalogInputSlot::parseEachChannelSelectedRange(const QStringList& ranges) {
    for (int i = 0; i < ranges.size(); ++i) {
        for (int j = 0; j < rangeOptions.size(); ++j) {
            // For i = 2 and a label at position 2, byte 8 becomes 0x23 and byte 9 becomes 2. A
            // label that matches no entry leaves both bytes of its channel untouched.
            if (ranges[i] == rangeOptions[j]) {
                setConfigByte(2 * i + 4, kChannelRangeMarker + i);
                setConfigByte(2 * i + 5, j);
            }
        }
    }
}

void AnalogInputSlot::digestChannels() {
    if (enabledChannels.isEmpty())
        rangeError(QStringLiteral("Slot %1 has no channels").arg(name()));
    // Clears flags left by an earlier digest. Channel 1 is on whatever byte 1 says, since the
    // lowest index it can hold is 0; that is why the next loop starts at 1.
    for (int i = 0; i < enabledChannels.size(); ++i)
        enabledChannels[i] = (i == 0);
    const int last = configByte(1);
    for (int i = 1; i <= last; ++i) {
        if (i >= enabledChannels.size()) {
            rangeError(
                QStringLiteral("Slot %1: configuration byte 1 (%2) names a channel beyond its %3 channels")
                    .arg(name())
                    .arg(last)
                    .arg(enabledChannels.size()));
        }
        enabledChannels[i] = true;
    }
}

void AnalogInputSlot::digestAdditionalOptions() {
    // A different marker means the pair does not carry this option, so the earlier selection, if
    // there is one, stays in place.
    if (configByte(2) == kBurnoutMarker)
        selectedOptions.insertOrAssign(burnoutUnits, optionLabel(burnoutUnits, configByte(3)));
    if (configByte(4) == kRangeMarker)
        selectedOptions.insertOrAssign(range, optionLabel(range, configByte(5)));
    if (configByte(6) == kFilterMarker)
        selectedOptions.insertOrAssign(digitalFilter, optionLabel(digitalFilter, configByte(7)));
    if (slotCfg.isTemperatureSlot)
        selectedOptions.insertOrAssign(floatBehavior,
                                       optionLabel(floatBehavior, enumIndex(firstBlock().tempOptions)));
}

void AnalogInputSlot::digestEachChannelSelectedRange() {
    // The loop length comes from channelRanges, so a model must fill that list before digesting.
    // Only the code byte is read; the marker at 2i + 4 is not consulted.
    for (int i = 0; i < channelRanges.size(); ++i) {
        const int code = configByte(2 * i + 5);
        if (code >= rangeOptions.size()) {
            rangeError(QStringLiteral("Slot %1: range code %2 of channel %3 is not one of the %4 ranges")
                           .arg(name())
                           .arg(code)
                           .arg(i + 1)
                           .arg(rangeOptions.size()));
        }
        channelRanges[i] = rangeOptions[code];
    }
}

} // namespace tarvek
