#pragma once
#include "modules/Catalogue.h"
#include "modules/Slot.h"

namespace tarvek {

// Discrete input model "TK-103"; its data is the catalogue entry.
class TK103 : public Slot {
public:
    TK103() : Slot(modelInfo(QStringLiteral("TK-103"))) {}
};

} // namespace tarvek
