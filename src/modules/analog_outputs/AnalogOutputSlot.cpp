#include "modules/analog_outputs/AnalogOutputSlot.h"

#include "modules/ByteAccess.h"

namespace tarvek {

quint16 AnalogOutputSlot::stopValue(int channel) const {
    const QByteArray& s = slotCfg.stopValues;
    return quint16(bytes::u8(s, 2 * qsizetype(channel), "stop values") << 8 |
                   bytes::u8(s, 2 * qsizetype(channel) + 1, "stop values"));
}

void AnalogOutputSlot::setStopValue(int channel, quint16 value) {
    QByteArray& s = slotCfg.stopValues;
    bytes::requireRange(s, 2 * qsizetype(channel), 2, "stop values");
    bytes::putU8(s, 2 * qsizetype(channel), value >> 8, "stop values");
    bytes::putU8(s, 2 * qsizetype(channel) + 1, value & 0xFF, "stop values");
}

SlotConfigView AnalogOutputSlot::configScreen(bool showImage) {
    AnalogOutputConfigView v;
    v.imagePath = imagePath;
    v.stopValues = &slotCfg.stopValues;
    v.outputChannels = outputChannelCount();
    v.showImage = showImage;
    v.onChanged = [this](const QByteArray& stopValues) { slotCfg.stopValues = stopValues; };
    return v;
}

} // namespace tarvek
