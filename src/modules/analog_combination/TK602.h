#pragma once
#include "modules/Catalogue.h"
#include "modules/analog_outputs/AnalogOutputSlot.h"

namespace tarvek {

// Analog combo "TK-602": four analog inputs (fixed configuration 0x40, 0x03) and two analog
// outputs with stop values; its data is the catalogue entry.
class TK602 : public AnalogOutputSlot {
public:
    TK602() : AnalogOutputSlot(modelInfo(QStringLiteral("TK-602"))) {}
};

} // namespace tarvek
