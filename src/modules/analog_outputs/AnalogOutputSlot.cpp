#include "modules/analog_outputs/AnalogOutputSlot.h"

#include "common/Bytes.h"

namespace tarvek {

quint16 AnalogOutputSlot::stopValue(int channel) const {
    const QByteArray& s = slotCfg.stopValues;
    return bytes::u16be(s, 2 * qsizetype(channel), "stop values");
}

void AnalogOutputSlot::setStopValue(int channel, quint16 value) {
    QByteArray& s = slotCfg.stopValues;
    bytes::putU16be(s, 2 * qsizetype(channel), value, "stop values");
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
