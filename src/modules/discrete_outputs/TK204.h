#pragma once
#include "modules/Catalogue.h"
#include "modules/Slot.h"

namespace tarvek {

// Discrete output model "TK-204"; its data is the catalogue entry.
class TK204 : public Slot {
public:
    TK204() : Slot(modelInfo(QStringLiteral("TK-204"))) {}
};

} // namespace tarvek
