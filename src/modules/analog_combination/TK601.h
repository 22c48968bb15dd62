#pragma once
#include "modules/Catalogue.h"
#include "modules/analog_outputs/AnalogOutputSlot.h"

namespace tarvek {

// Analog combo "TK-601": four analog inputs (fixed configuration 0x40, 0x03) and two analog
// outputs with stop values; its data is the catalogue entry.
class TK601 : public AnalogOutputSlot {
public:
    TK601() : AnalogOutputSlot(modelInfo(QStringLiteral("TK-601"))) {}
};

} // namespace tarvek
