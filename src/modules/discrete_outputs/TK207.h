#pragma once
#include "modules/Catalogue.h"
#include "modules/Slot.h"

namespace tarvek {

// Discrete output model "TK-207"; its data is the catalogue entry.
class TK207 : public Slot {
public:
    TK207() : Slot(modelInfo(QStringLiteral("TK-207"))) {}
};

} // namespace tarvek
