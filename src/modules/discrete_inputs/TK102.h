#pragma once
#include "modules/Catalogue.h"
#include "modules/Slot.h"

namespace tarvek {

// Discrete input model "TK-102"; its data is the catalogue entry.
class TK102 : public Slot {
public:
    TK102() : Slot(modelInfo(QStringLiteral("TK-102"))) {}
};

} // namespace tarvek
