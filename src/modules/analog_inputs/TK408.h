#pragma once
#include "modules/analog_inputs/AnalogInputSlot.h"

namespace tarvek {

// Thermistor inputs, 4 channels. Configuration bytes: channels (0, 1), burnout (2, 3),
// range (4, 5), filter (6, 7).
class TK408 : public AnalogInputSlot {
public:
    TK408();
    void updateConfigData(const SelectedOptions& selected, const QList<bool>& enabled,
                          const QStringList& ranges) override;
    void digestConfigData() override;
};

} // namespace tarvek
