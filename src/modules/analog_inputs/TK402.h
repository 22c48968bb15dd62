#pragma once
#include "modules/Catalogue.h"
#include "modules/analog_inputs/AnalogInputSlot.h"

namespace tarvek {

// Analog input model "TK-402"; its data is the catalogue entry.
class TK402 : public AnalogInputSlot {
public:
    TK402() : AnalogInputSlot(modelInfo(QStringLiteral("TK-402"))) {}
};

} // namespace tarvek
