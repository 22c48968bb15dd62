#pragma once
#include "modules/Catalogue.h"
#include "modules/Slot.h"

namespace tarvek {

// Discrete input model "TK-104"; its data is the catalogue entry.
class TK104 : public Slot {
public:
    TK104() : Slot(modelInfo(QStringLiteral("TK-104"))) {}
};

} // namespace tarvek
