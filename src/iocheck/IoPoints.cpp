/*
 * Turns the register maps of a station's slots into a flat list of points and status bits, plus
 * the read blocks that cover them. buildIoPointList walks the descriptors slot by slot, numbers
 * the channels and collects one address range per descriptor it uses; mergeReadBlocks then sorts
 * these ranges and joins or cuts them to the request limits. The remaining functions look points
 * up and give the texts for types, register numbers and temperature units.
 */
#include "iocheck/IoPoints.h"

#include "link/StandardModbus.h"
#include "modules/analog_inputs/AnalogInputSlot.h"

#include <algorithm>

namespace tarvek::iocheck {

QString typeName(IoPointType type) {
    switch (type) {
    case IoPointType::coil:
        return QStringLiteral("coil");
    case IoPointType::discreteInput:
        return QStringLiteral("discreteInput");
    case IoPointType::inputRegister:
        return QStringLiteral("inputRegister");
    case IoPointType::holdingRegister:
        return QStringLiteral("holdingRegister");
    }
    return QString();
}

bool isBitType(IoPointType type) {
    return type == IoPointType::coil || type == IoPointType::discreteInput;
}

QString registerText(IoPointType type, int address) {
    QChar prefix;
    switch (type) {
    case IoPointType::coil:
        prefix = QLatin1Char('0');
        break;
    case IoPointType::discreteInput:
        prefix = QLatin1Char('1');
        break;
    case IoPointType::inputRegister:
        prefix = QLatin1Char('3');
        break;
    case IoPointType::holdingRegister:
        prefix = QLatin1Char('4');
        break;
    }
    // Addresses count from 0, register numbers from 1: coil 2 gives 000003 and holding register 0
    // gives 400001. Five digits are a minimum, so holding register 65535 gives 465536.
    return prefix + QStringLiteral("%1").arg(address + 1, 5, 10, QLatin1Char('0'));
}

// The output flag is part of the key because a module with inputs and outputs can have both an
// input and an output with the same channel number. The pointer refers into points and is valid
// only while that vector is unchanged.
const IoPoint* IoPointList::find(int slot, int channel, bool output) const {
    for (const IoPoint& p : points)
        if (p.slot == slot && p.channel == channel && p.isOutput() == output)
            return &p;
    return nullptr;
}

// Celsius is the fallback: for a slot of another class, a missing option, or labels that do not
// mention Fahrenheit.
QString temperatureUnit(const Slot& slot) {
    const auto* analog = dynamic_cast<const AnalogInputSlot*>(&slot);
    if (!analog)
        return QStringLiteral("°C");
    for (const QString& option : {QStringLiteral("Temperature Unit"), QStringLiteral("Burnout Units")}) {
        if (const QString* label = analog->selectedOptions.find(option))
            if (label->contains(QLatin1String("Fahrenheit")))
                return QStringLiteral("°F");
    }
    return QStringLiteral("°C");
}

namespace {

std::optional<IoPointType> pointType(MbRegTypes regType) {
    switch (regType) {
    case MbRegTypes::coil:
        return IoPointType::coil;
    case MbRegTypes::inputStatus:
        return IoPointType::discreteInput;
    case MbRegTypes::input:
        return IoPointType::inputRegister;
    case MbRegTypes::holding:
        return IoPointType::holdingRegister;
    default:
        return std::nullopt;
    }
}

int limitOf(IoPointType type) {
    return isBitType(type) ? stdmodbus::maxReadBits : stdmodbus::maxReadRegisters;
}

} // namespace

IoPointList buildIoPointList(const std::vector<std::unique_ptr<Slot>>& slots) {
    IoPointList list;
    std::vector<IoReadBlock> ranges;
    for (size_t s = 0; s < slots.size(); ++s) {
        const Slot& slot = *slots[s];
        const SlotIoCfg& cfg = slot.slotCfg;
        // Without a positive slotIndex the place in the vector counts, from 1.
        const int position = cfg.slotIndex > 0 ? cfg.slotIndex : int(s) + 1;
        // The CHANNEL column: a running number per slot that restarts, on a module with both
        // inputs and outputs, whenever the kind of block changes; temperatures count registers.
        const bool mixed = (cfg.digitalInputsBytes > 0 || cfg.analogInputsBytes > 0) &&
                           (cfg.digitalOutputsBytes > 0 || cfg.analogOutputsBytes > 0);
        int number = 0;
        bool previousInput = true;
        for (const ModbusDescriptor& d : slot.slotMapDescriptor) {
            const bool isInput = d.regType == MbRegTypes::input || d.regType == MbRegTypes::inputStatus;
            // With 8 inputs followed by 4 outputs, the outputs are numbered 1 to 4 here, not 9 to
            // 12.
            if (mixed && isInput != previousInput)
                number = 0;
            previousInput = isInput;

            if (d.ioType == SlotIoType::status) {
                if (d.regType != MbRegTypes::inputStatus)
                    continue;
                for (size_t i = 0; i < d.statusRegisters.size(); ++i) {
                    const StatusRegisterInfo& bit = d.statusRegisters[i];
                    list.status.push_back(IoStatusPoint{position, slot.name(), bit.description, bit.channel,
                                                        d.posStart + int(i)});
                }
                // Status bits are read in the same requests as the points, so their range joins
                // the others, and they use up channel numbers too.
                if (!d.statusRegisters.empty())
                    ranges.push_back({IoPointType::discreteInput, d.posStart, int(d.statusRegisters.size())});
                number += int(d.statusRegisters.size());
                continue;
            }
            const auto type = pointType(d.regType);
            // A digital output descriptor may span more bits than it has channels: 4 channels in 8
            // bits give 4 rows.
            const int rows =
                d.ioType == SlotIoType::ioDO ? std::min(d.channelNumber, d.regAmount) : d.regAmount;
            // Rows that give no points still advance the number, so the channels after them keep
            // their place.
            if (!type || rows <= 0) {
                number += std::max(rows, 0);
                continue;
            }
            // Three or more bytes per channel need two registers, so a point is made for every
            // second row only.
            const bool wide =
                *type == IoPointType::inputRegister && cfg.isTemperatureSlot && d.bytesPerChannel >= 3;
            for (int l = 0; l < rows; ++l) {
                ++number;
                if (wide && l % 2 == 1)
                    continue;
                IoPoint p;
                p.slot = position;
                p.model = slot.name();
                // The number counts registers here: the pairs 1-2 and 3-4 make points at numbers 1
                // and 3, which become channels 1 and 2.
                p.channel = cfg.isTemperatureSlot ? (number + 1) / 2 : number;
                p.type = *type;
                p.address = d.posStart + l;
                // A last register without a partner is listed, but gets neither the double width
                // nor a format or unit.
                if (wide && l + 1 < rows) {
                    p.width = 2;
                    p.tempOptions = d.tempOptions;
                    if (p.tempOptions != TempOptions::none)
                        p.unit = temperatureUnit(slot);
                }
                list.points.push_back(p);
            }
            ranges.push_back({*type, d.posStart, rows});
        }
    }
    list.blocks = mergeReadBlocks(std::move(ranges));
    return list;
}

// The result is ordered by type and address, and no block exceeds the limit of its type. Ranges
// that touch or overlap are joined; a gap is never bridged, so no address outside the given ranges
// is requested.
std::vector<IoReadBlock> mergeReadBlocks(std::vector<IoReadBlock> ranges) {
    std::erase_if(ranges, [](const IoReadBlock& r) { return r.count <= 0; });
    std::sort(ranges.begin(), ranges.end(), [](const IoReadBlock& a, const IoReadBlock& b) {
        return a.type != b.type ? int(a.type) < int(b.type) : a.address < b.address;
    });
    std::vector<IoReadBlock> out;
    for (IoReadBlock r : ranges) {
        const int limit = limitOf(r.type);
        // A range longer than one request allows is cut into requests of the limit.
        while (r.count > 0) {
            // Equality means the range starts right behind the block: after address 0 with count
            // 8, a range at 8 joins and one at 9 starts a new block.
            if (!out.empty() && out.back().type == r.type &&
                r.address <= out.back().address + out.back().count) {
                IoReadBlock& last = out.back();
                // The larger end counts, since a range lying inside the block must not shorten it.
                const int end = std::max(last.address + last.count, r.address + r.count);
                if (end - last.address <= limit) {
                    last.count = end - last.address;
                    r.count = 0;
                    break;
                }
                // Fill the last block up to the limit and go on with the rest.
                const int lastEnd = last.address + limit;
                // With a limit of 100, a block of 80 from 0 and a range of 50 from 80 become a
                // block of 100 and a rest of 30 from 100. On the next pass the block is full, this
                // test fails and the rest opens a new block; without the test the loop would not
                // end.
                if (lastEnd > r.address) {
                    last.count = limit;
                    r.count -= lastEnd - r.address;
                    r.address = lastEnd;
                    continue;
                }
            }
            const int take = std::min(r.count, limit);
            out.push_back({r.type, r.address, take});
            r.address += take;
            r.count -= take;
        }
    }
    return out;
}

} // namespace tarvek::iocheck
