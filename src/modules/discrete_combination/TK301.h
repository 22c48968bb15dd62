#pragma once
#include "modules/Catalogue.h"
#include "modules/Slot.h"

namespace tarvek {

// Discrete combo model "TK-301"; its data is the catalogue entry.
class TK301 : public Slot {
public:
    TK301() : Slot(modelInfo(QStringLiteral("TK-301"))) {}
};

} // namespace tarvek
