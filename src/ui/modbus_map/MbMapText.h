#pragma once
// The texts of the register map screen: address prefixes, type texts, block titles and ranges.

#include "modules/ModbusDataStructure.h"

#include <QString>

namespace tarvek::mbmap {

// "0" coil, "4" holding, "3" input, "1" inputStatus; empty for none and statusReport.
QString regPrefix(MbRegTypes t);
// "None", "Coil", "Holding Register", "Input Register", "Input Status", "Input Status".
QString regTypeText(MbRegTypes t);
// "TARVEK Registers" for the coupler's blocks, else the title of the block's I/O kind.
QString blockTitle(const ModbusDescriptor& d, bool isCoupler);
// "(400201 - 400202)", or empty when the block has no registers or its type has no prefix.
QString blockRange(const ModbusDescriptor& d);
// "1 bit", "16 bits".
QString lengthText(int bits);

} // namespace tarvek::mbmap
