#pragma once
#include "modules/Catalogue.h"
#include "modules/Slot.h"

namespace tarvek {

// Discrete combo model "TK-303"; its data is the catalogue entry.
class TK303 : public Slot {
public:
    TK303() : Slot(modelInfo(QStringLiteral("TK-303"))) {}
};

} // namespace tarvek
