#pragma once
// The register numbering of a whole station, checked before a station file is applied.

#include <memory>
#include <vector>

namespace tarvek {

class Slot;

// Checks that the slots' register blocks, numbered as the coupler numbers them (each table from
// address 0 in rack order, the status bits from statusBase), fit the 16-bit register numbering.
// Throws TarvekException naming the slot (1-based), the block and the field.
void checkRegisterNumbering(const std::vector<std::unique_ptr<Slot>>& slots, int statusBase);

} // namespace tarvek
