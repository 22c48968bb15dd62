#include "modules/analog_inputs/TemperatureOptions.h"

namespace tarvek {

namespace temperature {

OptionTable burnoutUnitsTable() {
    return {{1, QStringLiteral("Low Side Burnout Min Scale in Celsius")},
            {3, QStringLiteral("High Side Burnout Max Scale in Celsius")},
            {5, QStringLiteral("Low Side Burnout Min Scale in Fahrenheit")},
            {7, QStringLiteral("High Side Burnout Max Scale in Fahrenheit")}};
}

OptionTable floatBehaviorTable() {
    return {{1, QStringLiteral("IEEE754")}, {2, QStringLiteral("Integer and Decimal")}};
}

} // namespace temperature

} // namespace tarvek
