#pragma once
#include "modules/Catalogue.h"
#include "modules/analog_outputs/AnalogOutputSlot.h"

namespace tarvek {

// Analog output model "TK-503"; its data is the catalogue entry.
class TK503 : public AnalogOutputSlot {
public:
    TK503() : AnalogOutputSlot(modelInfo(QStringLiteral("TK-503"))) {}
};

} // namespace tarvek
