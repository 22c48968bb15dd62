#pragma once
// Base of the analog output models TK-501 .. TK-504 and the analog combos TK-601, TK-602.
// Their one setting is a stop value per output channel: slotCfg.stopValues bytes 2i, 2i + 1
// hold channel i + 1 (the codec and its 0..4095 limit: modules/StopValues.h; this layer does
// not clamp).

#include "modules/Slot.h"
#include "modules/StopValues.h"

namespace tarvek {

class AnalogOutputSlot : public Slot {
public:
    // analogOutputsBytes / 4: 4 or 8 for the output models, 2 for the combos.
    int outputChannelCount() const { return stopvalues::outputChannels(slotCfg); }

    // Stop value of a 0-based output channel; std::out_of_range when the bytes are not there.
    quint16 stopValue(int channel) const;
    void setStopValue(int channel, quint16 value);

    SlotConfigView configScreen(bool showImage = true) override;

protected:
    explicit AnalogOutputSlot(const ModelInfo& model) : Slot(model) {}
};

} // namespace tarvek
