/*
 * Works out where each register block of a station starts and whether the blocks fit into 65536
 * addresses per table. numberStation only reads the slots: a first pass numbers the I/O blocks
 * with one running counter per table, a second places the status bits from statusBase on.
 * applyNumbering writes the result into the blocks, and checkRegisterNumbering numbers the slots
 * just to throw on overflow. Addresses run on across slots, while channel numbers start again at 0
 * in each.
 */
#include "modules/StationNumbering.h"

#include "common/Errors.h"
#include "modules/Slot.h"

namespace tarvek::numbering {

namespace {
constexpr qint64 addressCount = 0x10000; // addresses 0..65535 in each table

// Turns the 0-based indexes into 1-based ones. field and what go into one arg() call, so a percent
// sign in either is not taken for a place marker.
QString overflowText(size_t slot, size_t block, const char* field, const QString& what) {
    return QStringLiteral("Slot %1: register block %2: \"%3\" %4")
        .arg(slot + 1)
        .arg(block + 1)
        .arg(QLatin1String(field), what);
}
} // namespace

StationNumbering numberStation(const std::vector<std::unique_ptr<Slot>>& slots) {
    StationNumbering result;
    // Later overflows are dropped but the numbering goes on, so every block gets its place. An I/O
    // overflow in any slot wins over a status one, as that pass runs first.
    const auto overflow = [&result](size_t slot, size_t block, const char* field, const QString& what) {
        if (!result.overflow)
            result.overflow = overflowText(slot, block, field, what);
    };
    // 64-bit, so the sums can pass 65535 and be compared instead of wrapping.
    qint64 coils = 0, holdings = 0, inputs = 0, discreteInputs = 0;
    for (size_t i = 0; i < slots.size(); ++i) {
        const auto& blocks = slots[i]->slotMapDescriptor;
        // One zeroed place per block, status blocks included, keeps the indexes parallel for the
        // second pass.
        result.places.emplace_back(blocks.size());
        qint64 channel = 0;
        for (size_t k = 0; k < blocks.size(); ++k) {
            const ModbusDescriptor& d = blocks[k];
            // Status blocks are built as inputStatus too; counted here, they would take discrete
            // input addresses and channel numbers.
            if (d.ioType == SlotIoType::status)
                continue;
            if (channel >= addressCount)
                overflow(i, k, "channelNumber",
                         QStringLiteral("of the blocks before it puts this block's first channel at %1, "
                                        "beyond 65535")
                             .arg(channel));
            BlockPlace& place = result.places[i][k];
            place.channelStart = int(channel);
            // Channels run on across the tables of one slot: 8 inputs followed by 7 outputs start
            // at channels 0 and 8, though their addresses come from separate counters.
            channel += d.channelNumber;
            qint64* counter = nullptr;
            const char* table = "";
            switch (d.regType) {
            case MbRegTypes::coil:
                counter = &coils;
                table = "coil";
                break;
            case MbRegTypes::holding:
                counter = &holdings;
                table = "holding register";
                break;
            case MbRegTypes::input:
                counter = &inputs;
                table = "input register";
                break;
            case MbRegTypes::inputStatus:
                counter = &discreteInputs;
                table = "discrete input";
                break;
            case MbRegTypes::none:
            case MbRegTypes::statusReport:
                break;
            }
            if (!counter) {
                place.posStart = d.posStart; // not numbered
                continue;
            }
            place.posStart = int(*counter);
            *counter += d.regAmount;
            // The counter is one past the last address used, so exactly 65536 still fits.
            if (*counter > addressCount)
                overflow(i, k, "regAmount",
                         QStringLiteral("%1 takes %2 addresses up to %3; the numbering ends at 65535")
                             .arg(d.regAmount)
                             .arg(QLatin1String(table))
                             .arg(*counter - 1));
        }
    }
    qint64 status = statusBase;
    for (size_t i = 0; i < slots.size(); ++i) {
        const auto& blocks = slots[i]->slotMapDescriptor;
        for (size_t k = 0; k < blocks.size(); ++k) {
            if (blocks[k].ioType != SlotIoType::status)
                continue;
            result.places[i][k] = BlockPlace{int(status), blocks[k].channelSlotStartIndex};
            // One address per bit: 8 bits in the first slot take 1000..1007, and the next slot's
            // bits start at 1008.
            status += qint64(blocks[k].statusRegisters.size());
            if (status > addressCount)
                overflow(
                    i, k, "statusRegisters",
                    QStringLiteral("(%1 bits) take status addresses up to %2; the numbering ends at 65535")
                        .arg(blocks[k].statusRegisters.size())
                        .arg(status - 1));
        }
    }
    return result;
}

// Does not look at overflow, and leaves slots or blocks without a place unchanged. Places match by
// index, so the list must be the one that was numbered.
void applyNumbering(std::vector<std::unique_ptr<Slot>>& slots, const StationNumbering& numbering) {
    for (size_t i = 0; i < slots.size() && i < numbering.places.size(); ++i) {
        auto& blocks = slots[i]->slotMapDescriptor;
        for (size_t k = 0; k < blocks.size() && k < numbering.places[i].size(); ++k) {
            blocks[k].posStart = numbering.places[i][k].posStart;
            if (blocks[k].ioType != SlotIoType::status)
                blocks[k].channelSlotStartIndex = numbering.places[i][k].channelStart;
        }
    }
}

void checkRegisterNumbering(const std::vector<std::unique_ptr<Slot>>& slots) {
    const StationNumbering n = numberStation(slots);
    if (n.overflow)
        throw TarvekException(*n.overflow);
}

// Goes by register type and address, not by ioType, so the answer depends on posStart having been
// numbered.
bool isNumberedStatusBlock(const ModbusDescriptor& d) {
    return d.regType == MbRegTypes::inputStatus && d.posStart >= statusBase;
}

} // namespace tarvek::numbering
