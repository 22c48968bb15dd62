#pragma once
#include "modules/Catalogue.h"
#include "modules/Slot.h"

namespace tarvek {

// Discrete combo model "TK-302"; its data is the catalogue entry.
class TK302 : public Slot {
public:
    TK302() : Slot(modelInfo(QStringLiteral("TK-302"))) {}
};

} // namespace tarvek
