#pragma once
#include "modules/Catalogue.h"
#include "modules/Slot.h"

namespace tarvek {

// Discrete output model "TK-208"; its data is the catalogue entry.
class TK208 : public Slot {
public:
    TK208() : Slot(modelInfo(QStringLiteral("TK-208"))) {}
};

} // namespace tarvek
