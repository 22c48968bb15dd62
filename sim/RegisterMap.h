#pragma once
// The Modbus tables a configured coupler serves, as its address table lays them out: each
// table (coils, discrete inputs, holding registers, input registers) is numbered from 0 in the
// order of the table's records; the modules' status bits follow from discrete input 1000 on.
// Inputs are simulated and change with time; outputs hold what was written.

#include "modules/StationNumbering.h"

#include <QByteArray>

#include <map>
#include <optional>
#include <vector>

namespace tarvek::sim {

class RegisterMap {
public:
    enum class Table { coils, discreteInputs, holdingRegisters, inputRegisters };

    static constexpr int tableSize = 480;
    static constexpr int recordSize = 16;
    static constexpr int statusBitsStart = numbering::statusBase;
    static constexpr quint32 noTableId = 0xFFFFFFFF;

    struct Block {
        Table table = Table::coils;
        int start = 0;
        int count = 0;
        quint32 id = 0;
        int slotIndex = 0;
        int tempOptions = 0; // 0 none, 1 IEEE 754 float, 2 integer and decimal
        int bytesPerChannel = 0;
        bool statusBits = false;
    };

    // One record of an address table, decoded.
    struct Record {
        quint32 id = 0;
        int regType = 0; // 0 none, 1 coil, 2 holding, 3 input, 4 inputStatus, 5 statusReport
        int tempOptions = 0;
        int bytesPerChannel = 0;
        int regAmount = 0;
        int channelNumber = 0;
        int slotIndex = 0;
        int statusBitCount = 0; // statusReport records: the number of described bits
    };

    // The records of a 480-byte table up to the first record whose id is 0. A table whose first
    // record has the id FFFFFFFF holds no records. Throws std::invalid_argument for a table of
    // another size or a record with a register type above 5 or a temperature option above 2.
    static std::vector<Record> records(const QByteArray& table);

    RegisterMap() = default;
    explicit RegisterMap(const std::vector<Record>& records);

    const std::vector<Block>& blocks() const { return m_blocks; }
    // The block that holds the address, if any.
    const Block* find(Table table, int address) const;
    // True when every address of [address, address + count) is mapped.
    bool covers(Table table, int address, int count) const;

    // Simulated inputs at the time t (milliseconds since the device started).
    bool discreteInput(int address, qint64 tMs) const;
    quint16 inputRegister(int address, qint64 tMs) const;

    // Pinned inputs (status bits included, from 1000 on) read this value instead of the
    // simulated one.
    void pinDiscreteInput(int address, bool on) { m_pinnedBits[address] = on; }
    void pinInputRegister(int address, quint16 value) { m_pinnedRegisters[address] = value; }

    // Outputs as last written (0 until then).
    bool coil(int address) const;
    quint16 holdingRegister(int address) const;
    void setCoil(int address, bool on) { m_coils[address] = on; }
    void setHoldingRegister(int address, quint16 value) { m_holding[address] = value; }

    // What the outputs do when the watchdog runs out: 0 all off, 1 keep, 2 discrete outputs
    // keep and analog outputs take their stop values (8 big-endian words per slot, by the
    // slot's 1-based index).
    void applyLinkDown(int behavior, const std::map<int, QByteArray>& stopValuesBySlot);

private:
    std::vector<Block> m_blocks;
    std::map<int, bool> m_coils;
    std::map<int, bool> m_pinnedBits;
    std::map<int, quint16> m_pinnedRegisters;
    std::map<int, quint16> m_holding;
};

} // namespace tarvek::sim
