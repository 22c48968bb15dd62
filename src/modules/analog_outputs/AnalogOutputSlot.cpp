/*
 * Keeps the stop values as raw bytes in slotCfg: single channels go through the stopvalues codec,
 * while the config screen works on the whole array.
 */
#include "modules/analog_outputs/AnalogOutputSlot.h"

#include "modules/StopValues.h"

namespace tarvek {

quint16 AnalogOutputSlot::stopValue(int channel) const {
    return stopvalues::read(slotCfg.stopValues, channel);
}

void AnalogOutputSlot::setStopValue(int channel, quint16 value) {
    stopvalues::write(slotCfg.stopValues, channel, value);
}

SlotConfigView AnalogOutputSlot::configScreen(bool showImage) {
    AnalogOutputConfigView v;
    v.imagePath = imagePath;
    v.stopValues = &slotCfg.stopValues;
    v.outputChannels = outputChannelCount();
    v.showImage = showImage;
    // Captures this slot, so the view must not be used after it.
    v.onChanged = [this](const QByteArray& stopValues) { slotCfg.stopValues = stopValues; };
    return v;
}

} // namespace tarvek
