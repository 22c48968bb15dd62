#pragma once
// Option tables shared by the temperature models.

#include "modules/ConfigScreenBuilder.h"

namespace tarvek::temperature {

OptionTable burnoutUnitsTable();  // TK-408 / TK-409 "Burnout Units"
OptionTable floatBehaviorTable(); // 1 "IEEE754", 2 "Integer and Decimal"

} // namespace tarvek::temperature
