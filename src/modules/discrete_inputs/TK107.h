#pragma once
#include "modules/Catalogue.h"
#include "modules/Slot.h"

namespace tarvek {

// Discrete input model "TK-107"; its data is the catalogue entry.
class TK107 : public Slot {
public:
    TK107() : Slot(modelInfo(QStringLiteral("TK-107"))) {}
};

} // namespace tarvek
