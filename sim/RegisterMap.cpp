/*
 * Turns an address table into blocks of Modbus addresses and answers reads from them. The table's
 * bytes become records, and the constructor gives each record with registers or status bits its
 * address range. Input reads look up the block first, then a pinned value, and otherwise compute a
 * value from the time passed in, so the same time gives the same value. Outputs live in maps apart
 * from the blocks, and the link-down step rewrites them.
 */
#include "sim/RegisterMap.h"

#include "common/Bytes.h"
#include "modules/AnalogScale.h"
#include "modules/StopValues.h"

#include <QString>

#include <bit>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace tarvek::sim {

namespace {

// A slow wave between -1 and 1; each channel of each slot has its own phase.
double wave(qint64 tMs, int slotIndex, int channel, double periodS) {
    // The phase counts whole periods: at time 0, channel 2 of slot 1 starts at 0.25 + 0.05 = 0.30
    // of a period.
    const double phase = double(tMs) / 1000.0 / periodS + channel * 0.125 + slotIndex * 0.05;
    return std::sin(2.0 * std::numbers::pi * phase);
}

} // namespace

std::vector<RegisterMap::Record> RegisterMap::records(const QByteArray& table) {
    if (table.size() != tableSize)
        throw std::invalid_argument(QStringLiteral("address table of %1 bytes, expected %2")
                                        .arg(table.size())
                                        .arg(tableSize)
                                        .toStdString());
    std::vector<Record> out;
    if (bytes::u32le(table, 0) == noTableId)
        return out;
    // The table has room for 480 / 16 = 30 records, and a full one ends without a record of id 0.
    for (int offset = 0; offset + recordSize <= tableSize; offset += recordSize) {
        Record r;
        r.id = bytes::u32le(table, offset);
        if (r.id == 0)
            break;
        r.regType = quint8(table[offset + 4]);
        const int number = offset / recordSize + 1;
        if (r.regType > 5)
            throw std::invalid_argument(
                QStringLiteral("record %1: register type %2").arg(number).arg(r.regType).toStdString());
        // The type must be known before the rest is read: byte 5 is the slot in a status report
        // but the temperature option in the other records, which keep their slot in byte 10.
        if (r.regType == 5) {
            r.slotIndex = quint8(table[offset + 5]);
            const int bytesMask = bytes::u16le(table, offset + 6);
            int entry = 0;
            // Each set bit of the mask stands for one byte from offset 8 on, packed without gaps.
            // A mask of 0x0005 therefore reads bytes 8 and 9; if they hold 0F and 03, the count is
            // 4 + 2 = 6. Stopping at 8 entries keeps the reads inside the 16-byte record.
            for (int j = 0; j < 16 && entry < 8; ++j) {
                if (bytesMask & (1 << j))
                    r.statusBitCount += std::popcount(unsigned(quint8(table[offset + 8 + entry++])));
            }
        } else {
            r.tempOptions = quint8(table[offset + 5]);
            if (r.tempOptions > 2)
                throw std::invalid_argument(QStringLiteral("record %1: temperature option %2")
                                                .arg(number)
                                                .arg(r.tempOptions)
                                                .toStdString());
            r.bytesPerChannel = quint8(table[offset + 6]);
            r.regAmount = quint8(table[offset + 7]);
            r.channelNumber = quint8(table[offset + 9]);
            r.slotIndex = quint8(table[offset + 10]);
        }
        out.push_back(r);
    }
    return out;
}

RegisterMap::RegisterMap(const std::vector<Record>& records) {
    // One running address per table, indexed by the enum value. Coil records of 8 and 4 registers
    // start at 0 and 8, while the first input register block starts at 0 again.
    int next[4] = {0, 0, 0, 0};
    auto add = [&](Table table, const Record& r) {
        Block b;
        b.table = table;
        b.start = next[int(table)];
        b.count = r.regAmount;
        b.id = r.id;
        b.slotIndex = r.slotIndex;
        b.tempOptions = r.tempOptions;
        b.bytesPerChannel = r.bytesPerChannel;
        next[int(table)] += r.regAmount;
        m_blocks.push_back(b);
    };
    for (const Record& r : records) {
        switch (r.regType) {
        case 1:
            add(Table::coils, r);
            break;
        case 2:
            add(Table::holdingRegisters, r);
            break;
        case 3:
            add(Table::inputRegisters, r);
            break;
        case 4:
            add(Table::discreteInputs, r);
            break;
        default:
            break; // none: no registers; status reports below
        }
    }
    // Status bits share the discrete input table but have their own counter, so the order of
    // status records among the others does not move any ordinary input.
    int status = statusBitsStart;
    for (const Record& r : records) {
        if (r.regType != 5 || r.statusBitCount == 0)
            continue;
        Block b;
        b.table = Table::discreteInputs;
        b.start = status;
        b.count = r.statusBitCount;
        b.id = r.id;
        b.slotIndex = r.slotIndex;
        b.statusBits = true;
        status += r.statusBitCount;
        m_blocks.push_back(b);
    }
}

// The range is half open, so a block with a count of 0 matches no address. The pointer refers into
// m_blocks and must not outlive the map.
const RegisterMap::Block* RegisterMap::find(Table table, int address) const {
    for (const Block& b : m_blocks) {
        if (b.table == table && address >= b.start && address < b.start + b.count)
            return &b;
    }
    return nullptr;
}

bool RegisterMap::covers(Table table, int address, int count) const {
    // Checking address by address lets a range run across neighbouring blocks. A count of 0 or
    // less gives true.
    for (int a = address; a < address + count; ++a) {
        if (!find(table, a))
            return false;
    }
    return true;
}

bool RegisterMap::discreteInput(int address, qint64 tMs) const {
    const Block* b = find(Table::discreteInputs, address);
    // A pin takes effect only on a mapped address, and it is looked up before the status bit rule
    // so that a status bit can be pinned on.
    if (auto pin = m_pinnedBits.find(address); b && pin != m_pinnedBits.end())
        return pin->second;
    if (!b || b->statusBits)
        return false; // healthy modules report no status bits
    // A walking pattern: each input is on for two seconds in four, one second after its neighbour.
    const qint64 second = tMs / 1000;
    // The fourth input of a block (offset 3) at 5000 ms gives (5 + 3) % 4 = 0 and is on; at 7000
    // ms it gives 2 and is off.
    return ((second + (address - b->start)) % 4) < 2;
}

quint16 RegisterMap::inputRegister(int address, qint64 tMs) const {
    const Block* b = find(Table::inputRegisters, address);
    // An unmapped address reads 0 even when it is pinned.
    if (!b)
        return 0;
    if (auto pin = m_pinnedRegisters.find(address); pin != m_pinnedRegisters.end())
        return pin->second;
    const int offset = address - b->start;
    if (b->tempOptions == 0) {
        // Analog inputs around the middle of the full-scale range.
        constexpr double middle = analogscale::inputFullScale / 2.0;
        return quint16(std::lround(middle + 12000.0 * wave(tMs, b->slotIndex, offset, 10.0)));
    }
    // Temperatures, two registers per channel, around 21.5 degrees.
    const int channel = offset / 2;
    // Both registers of a channel derive from this one value, between 18.5 and 24.5, so they fit
    // together when read with the same tMs.
    const double celsius = 21.5 + 3.0 * wave(tMs, b->slotIndex, channel, 30.0);
    if (b->tempOptions == 1) {
        const float f = float(celsius);
        quint32 bits = 0;
        // Copies the bit pattern rather than converting the number: 21.5 is 0x41AC0000, so the
        // registers read 0x41AC and 0x0000.
        std::memcpy(&bits, &f, sizeof bits);
        return quint16(offset % 2 == 0 ? bits >> 16 : bits & 0xFFFF); // high word first
    }
    // Integer part, then hundredths.
    const int hundredths = int(std::lround(celsius * 100.0));
    // 21.57 degrees become 2157 hundredths, read as 21 and 57.
    return quint16(offset % 2 == 0 ? qint16(hundredths / 100) : hundredths % 100);
}

bool RegisterMap::coil(int address) const {
    auto it = m_coils.find(address);
    return it != m_coils.end() && it->second;
}

quint16 RegisterMap::holdingRegister(int address) const {
    auto it = m_holding.find(address);
    return it == m_holding.end() ? 0 : it->second;
}

void RegisterMap::applyLinkDown(int behavior, const std::map<int, QByteArray>& stopValuesBySlot) {
    if (behavior == 1)
        return;
    // Cleared coils read as off, since coil() takes a missing entry as false. With behavior 2 they
    // keep their state.
    if (behavior == 0)
        m_coils.clear();
    for (const Block& b : m_blocks) {
        if (b.table != Table::holdingRegisters)
            continue;
        auto stop = stopValuesBySlot.find(b.slotIndex);
        for (int i = 0; i < b.count; ++i) {
            // Stays 0 for behavior 0, and also for behavior 2 when the slot has no stop values or
            // none for this register.
            quint16 value = 0;
            if (behavior == 2 && stop != stopValuesBySlot.end() && stopvalues::holds(stop->second, i))
                value = stopvalues::read(stop->second, i);
            m_holding[b.start + i] = value;
        }
    }
}

} // namespace tarvek::sim
