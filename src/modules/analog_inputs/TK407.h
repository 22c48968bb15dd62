#pragma once
#include "modules/Catalogue.h"
#include "modules/analog_inputs/AnalogInputSlot.h"

namespace tarvek {

// Analog input model "TK-407"; its data is the catalogue entry.
class TK407 : public AnalogInputSlot {
public:
    TK407() : AnalogInputSlot(modelInfo(QStringLiteral("TK-407"))) {}
};

} // namespace tarvek
