#pragma once
#include "modules/Catalogue.h"
#include "modules/analog_inputs/AnalogInputSlot.h"

namespace tarvek {

// Analog input model "TK-404"; its data is the catalogue entry.
class TK404 : public AnalogInputSlot {
public:
    TK404() : AnalogInputSlot(modelInfo(QStringLiteral("TK-404"))) {}
};

} // namespace tarvek
