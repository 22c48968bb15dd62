#pragma once
#include "modules/Catalogue.h"
#include "modules/analog_inputs/AnalogInputSlot.h"

namespace tarvek {

// Analog input model "TK-403"; its data is the catalogue entry.
class TK403 : public AnalogInputSlot {
public:
    TK403() : AnalogInputSlot(modelInfo(QStringLiteral("TK-403"))) {}
};

} // namespace tarvek
