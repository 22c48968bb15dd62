#pragma once
#include "modules/Catalogue.h"
#include "modules/analog_inputs/AnalogInputSlot.h"

namespace tarvek {

// Analog input model "TK-401"; its data is the catalogue entry.
class TK401 : public AnalogInputSlot {
public:
    TK401() : AnalogInputSlot(modelInfo(QStringLiteral("TK-401"))) {}
};

} // namespace tarvek
