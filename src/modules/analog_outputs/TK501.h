#pragma once
#include "modules/Catalogue.h"
#include "modules/analog_outputs/AnalogOutputSlot.h"

namespace tarvek {

// Analog output model "TK-501"; its data is the catalogue entry.
class TK501 : public AnalogOutputSlot {
public:
    TK501() : AnalogOutputSlot(modelInfo(QStringLiteral("TK-501"))) {}
};

} // namespace tarvek
