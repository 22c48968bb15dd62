#pragma once
#include "modules/Catalogue.h"
#include "modules/Slot.h"

namespace tarvek {

// Discrete input model "TK-105"; its data is the catalogue entry.
class TK105 : public Slot {
public:
    TK105() : Slot(modelInfo(QStringLiteral("TK-105"))) {}
};

} // namespace tarvek
