#pragma once
#include "modules/Catalogue.h"
#include "modules/Slot.h"

namespace tarvek {

// Discrete input model "TK-106"; its data is the catalogue entry.
class TK106 : public Slot {
public:
    TK106() : Slot(modelInfo(QStringLiteral("TK-106"))) {}
};

} // namespace tarvek
