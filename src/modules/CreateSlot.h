#pragma once
// The slot factory: a module ID to the object of its model.

#include "modules/Slot.h"

#include <cstdint>
#include <memory>

namespace tarvek {

class CreateSlot {
public:
    // A new object of the catalogue model whose ID equals id (catalogue order, first match).
    // An ID missing from the catalogue gives a "TK-106" object carrying the TK-106 ID.
    // Never fails, never returns null.
    static std::unique_ptr<Slot> createSlot(quint32 id);

    // A new object of a catalogue model code; null for a code outside the catalogue.
    static std::unique_ptr<Slot> createSlotByCode(const QString& code);
};

} // namespace tarvek
