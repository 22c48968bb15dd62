#include "modules/analog_inputs/TemperatureOptions.h"

// Option texts are marked for the window's translation (context "modules"); the window shows them
// translated and keeps the English text as the choice.

namespace tarvek {

namespace temperature {

OptionTable burnoutUnitsTable() {
    return {{1, QStringLiteral(QT_TRANSLATE_NOOP("modules", "Low Side Burnout Min Scale in Celsius"))},
            {3, QStringLiteral(QT_TRANSLATE_NOOP("modules", "High Side Burnout Max Scale in Celsius"))},
            {5, QStringLiteral(QT_TRANSLATE_NOOP("modules", "Low Side Burnout Min Scale in Fahrenheit"))},
            {7, QStringLiteral(QT_TRANSLATE_NOOP("modules", "High Side Burnout Max Scale in Fahrenheit"))}};
}

OptionTable floatBehaviorTable() {
    return {{1, QStringLiteral("IEEE754")},
            {2, QStringLiteral(QT_TRANSLATE_NOOP("modules", "Integer and Decimal"))}};
}

} // namespace temperature

} // namespace tarvek
