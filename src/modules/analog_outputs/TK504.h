#pragma once
#include "modules/Catalogue.h"
#include "modules/analog_outputs/AnalogOutputSlot.h"

namespace tarvek {

// Analog output model "TK-504"; its data is the catalogue entry.
class TK504 : public AnalogOutputSlot {
public:
    TK504() : AnalogOutputSlot(modelInfo(QStringLiteral("TK-504"))) {}
};

} // namespace tarvek
