#pragma once
#include "modules/Catalogue.h"
#include "modules/Slot.h"

namespace tarvek {

// Discrete output model "TK-203"; its data is the catalogue entry.
class TK203 : public Slot {
public:
    TK203() : Slot(modelInfo(QStringLiteral("TK-203"))) {}
};

} // namespace tarvek
