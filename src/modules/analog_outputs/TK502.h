#pragma once
#include "modules/Catalogue.h"
#include "modules/analog_outputs/AnalogOutputSlot.h"

namespace tarvek {

// Analog output model "TK-502"; its data is the catalogue entry.
class TK502 : public AnalogOutputSlot {
public:
    TK502() : AnalogOutputSlot(modelInfo(QStringLiteral("TK-502"))) {}
};

} // namespace tarvek
