#pragma once
#include "modules/Catalogue.h"
#include "modules/Slot.h"

namespace tarvek {

// Discrete input model "TK-101"; its data is the catalogue entry.
class TK101 : public Slot {
public:
    TK101() : Slot(modelInfo(QStringLiteral("TK-101"))) {}
};

} // namespace tarvek
