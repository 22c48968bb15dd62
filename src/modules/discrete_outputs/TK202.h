#pragma once
#include "modules/Catalogue.h"
#include "modules/Slot.h"

namespace tarvek {

// Discrete output model "TK-202"; its data is the catalogue entry.
class TK202 : public Slot {
public:
    TK202() : Slot(modelInfo(QStringLiteral("TK-202"))) {}
};

} // namespace tarvek
