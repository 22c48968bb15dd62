#pragma once
#include "modules/Catalogue.h"
#include "modules/Slot.h"

namespace tarvek {

// Discrete output model "TK-201"; its data is the catalogue entry.
class TK201 : public Slot {
public:
    TK201() : Slot(modelInfo(QStringLiteral("TK-201"))) {}
};

} // namespace tarvek
