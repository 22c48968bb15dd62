#pragma once
#include "modules/Catalogue.h"
#include "modules/analog_inputs/AnalogInputSlot.h"

namespace tarvek {

// Analog input model "TK-406"; its data is the catalogue entry.
class TK406 : public AnalogInputSlot {
public:
    TK406() : AnalogInputSlot(modelInfo(QStringLiteral("TK-406"))) {}
};

} // namespace tarvek
