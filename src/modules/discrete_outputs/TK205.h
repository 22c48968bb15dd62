#pragma once
#include "modules/Catalogue.h"
#include "modules/Slot.h"

namespace tarvek {

// Discrete output model "TK-205"; its data is the catalogue entry.
class TK205 : public Slot {
public:
    TK205() : Slot(modelInfo(QStringLiteral("TK-205"))) {}
};

} // namespace tarvek
