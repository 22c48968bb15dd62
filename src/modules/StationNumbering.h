#pragma once
// The register numbering of a whole station, as the coupler numbers it: each table (coils,
// holding registers, input registers, discrete inputs) from address 0 in rack order, the
// channels of each slot from 0, and the status bits of every slot from statusBase on, one
// discrete input each. Addresses run from 0 to 65535 in each table.

#include "modules/ModbusDataStructure.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tarvek {

class Slot;

namespace numbering {

// The first discrete input that carries a status bit.
constexpr int statusBase = 1000;

// Where one block of a slot starts: its first register and (for the I/O blocks) the slot's
// channel number of its first channel.
struct BlockPlace {
    int posStart = 0;
    int channelStart = 0;
};

struct StationNumbering {
    // [slot][block], parallel to each slot's slotMapDescriptor.
    std::vector<std::vector<BlockPlace>> places;
    // The first block that ends beyond address 65535, as "Slot S: register block B: ..." (1-based).
    std::optional<QString> overflow;
};

// Numbers the slots' blocks; nothing is changed.
StationNumbering numberStation(const std::vector<std::unique_ptr<Slot>>& slots);

// Writes the places into the blocks (posStart; channelSlotStartIndex of the I/O blocks).
void applyNumbering(std::vector<std::unique_ptr<Slot>>& slots, const StationNumbering& numbering);

// Throws TarvekException with the overflow when the station does not fit.
void checkRegisterNumbering(const std::vector<std::unique_ptr<Slot>>& slots);

// True for a block of status bits once numbered (a discrete input block from statusBase on): the
// slot's status descriptor stands for it in the address table.
bool isNumberedStatusBlock(const ModbusDescriptor& d);

} // namespace numbering
} // namespace tarvek
