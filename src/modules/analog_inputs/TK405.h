#pragma once
#include "modules/Catalogue.h"
#include "modules/analog_inputs/AnalogInputSlot.h"

namespace tarvek {

// Analog input model "TK-405"; its data is the catalogue entry.
class TK405 : public AnalogInputSlot {
public:
    TK405() : AnalogInputSlot(modelInfo(QStringLiteral("TK-405"))) {}
};

} // namespace tarvek
