#pragma once
// The points of an I/O check: every input and output channel of the station's slots and every
// described status bit, with the Modbus address the register map shows, and the read blocks
// that cover them all with as few requests as the protocol's limits allow.

#include "modules/ModbusDataStructure.h"
#include "modules/Slot.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace tarvek::iocheck {

// The Modbus table of a point, named as the tool's JSON names it.
enum class IoPointType { coil, discreteInput, inputRegister, holdingRegister };
QString typeName(IoPointType type);
bool isBitType(IoPointType type);

// The map's register text: a one-digit table prefix and the 1-based number padded to five
// digits ("000001", "100001", "300001", "400001").
QString registerText(IoPointType type, int address);

// One channel of a slot.
struct IoPoint {
    int slot = 0;    // rack position, 1-based
    QString model;   // "TK-401"
    int channel = 0; // as the register map's CHANNEL column shows it
    IoPointType type = IoPointType::discreteInput;
    int address = 0; // protocol address (0-based) of the first register or bit
    int width = 1;   // registers (or bits) the channel's value takes: 2 for 32-bit temperatures
    TempOptions tempOptions = TempOptions::none; // number format of a temperature channel
    QString unit;                                // "°C" / "°F" for temperatures; empty: none

    bool isOutput() const { return type == IoPointType::coil || type == IoPointType::holdingRegister; }
    bool isTemperature() const { return width == 2 && tempOptions != TempOptions::none; }
    QString registerText() const { return iocheck::registerText(type, address); }
};

// One described status bit of a slot (a discrete input from 1000 on).
struct IoStatusPoint {
    int slot = 0;
    QString model;
    QString name;    // the bit's description, e.g. "Ch 2 Under range"
    int channel = 0; // 1-based channel the bit belongs to, 0 for module-wide bits
    int address = 0; // discrete-input address
};

// One read request: a contiguous range of one table.
struct IoReadBlock {
    IoPointType type = IoPointType::discreteInput;
    int address = 0;
    int count = 0;
    bool operator==(const IoReadBlock&) const = default;
};

struct IoPointList {
    std::vector<IoPoint> points;       // slot by slot in rack order, each slot's blocks in order
    std::vector<IoStatusPoint> status; // likewise
    std::vector<IoReadBlock> blocks;   // what one snapshot reads

    // The point of a slot's channel among its outputs (output = true) or inputs; nullptr if none.
    const IoPoint* find(int slot, int channel, bool output) const;
};

// The temperature unit a slot reports in ("°C" unless its options say Fahrenheit).
QString temperatureUnit(const Slot& slot);

// The points of the slots (rack order, blocks numbered as the register map shows them).
IoPointList buildIoPointList(const std::vector<std::unique_ptr<Slot>>& slots);

// Ranges of one or more tables merged into as few read blocks as the limits allow: ranges of
// the same table that touch or overlap are joined while the block stays within 2,000 bits or
// 125 registers. The result is ordered by table, then address.
std::vector<IoReadBlock> mergeReadBlocks(std::vector<IoReadBlock> ranges);

} // namespace tarvek::iocheck
