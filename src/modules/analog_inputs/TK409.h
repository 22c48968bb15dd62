#pragma once
#include "modules/analog_inputs/AnalogInputSlot.h"

namespace tarvek {

// RTD and resistance inputs, 4 channels; bytes as TK-408.
class TK409 : public AnalogInputSlot {
public:
    TK409();
    void updateConfigData(const SelectedOptions& selected, const QList<bool>& enabled,
                          const QStringList& ranges) override;
    void digestConfigData() override;
};

} // namespace tarvek
