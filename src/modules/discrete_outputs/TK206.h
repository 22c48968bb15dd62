#pragma once
#include "modules/Catalogue.h"
#include "modules/Slot.h"

namespace tarvek {

// Discrete output model "TK-206"; its data is the catalogue entry.
class TK206 : public Slot {
public:
    TK206() : Slot(modelInfo(QStringLiteral("TK-206"))) {}
};

} // namespace tarvek
