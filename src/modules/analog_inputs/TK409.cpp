/*
 * Supplies the option tables and starting selections of the RTD and resistance model, then leaves
 * the byte translation to the base class. The constructor ends by digesting the catalogue's bytes,
 * so stored settings replace the presets wherever a marker matches.
 */
#include "modules/analog_inputs/TK409.h"

#include "modules/Catalogue.h"
#include "modules/analog_inputs/TemperatureOptions.h"

namespace tarvek {

TK409::TK409() : AnalogInputSlot(modelInfo(QStringLiteral("TK-409"))) {
    options.insertOrAssign(burnoutUnits, temperature::burnoutUnitsTable());
    // The keys are the codes written to byte 5, so renumbering an entry changes the meaning of
    // stored configurations. Choosing "Pt1000" writes 0x20 to byte 4 and 2 to byte 5.
    options.insertOrAssign(range, {{0, QStringLiteral("jPt100")},
                                   {1, QStringLiteral("Pt100")},
                                   {2, QStringLiteral("Pt1000")},
                                   {3, QStringLiteral("10\u03A9 Cu")},
                                   {4, QStringLiteral("25\u03A9 Cu")},
                                   {5, QStringLiteral("120\u03A9 Ni")},
                                   {6, QStringLiteral("0-193.3125\u03A9")},
                                   {7, QStringLiteral("0-10K\u03A9")},
                                   {8, QStringLiteral("0-6.25K\u03A9")},
                                   {9, QStringLiteral("0-3.125K\u03A9")},
                                   {10, QStringLiteral("0-1.563K\u03A9")},
                                   {11, QStringLiteral("0-781.25\u03A9")},
                                   {12, QStringLiteral("0-390.625\u03A9")}});
    options.insertOrAssign(digitalFilter,
                           {{0, QStringLiteral("33Hz 16bit 61ms")}, {1, QStringLiteral("470Hz 14bit 4ms")}});
    options.insertOrAssign(floatBehavior, temperature::floatBehaviorTable());
    // These presets survive the digest below for any option whose marker is absent. Each text has
    // to equal a label in its table, or optionCode throws when the selection is parsed back.
    selectedOptions = {{burnoutUnits, QStringLiteral("Low Side Burnout Min Scale in Celsius")},
                       {range, QStringLiteral("jPt100")},
                       {digitalFilter, QStringLiteral("33Hz 16bit 61ms")},
                       {floatBehavior, QStringLiteral("IEEE754")}};
    digestConfigData();
}

void TK409::updateConfigData(const SelectedOptions& selected, const QList<bool>& enabled,
                             const QStringList&) {
    parseChannels(enabled);
    parseAdditionalOptions(selected);
    logConfigData();
}

void TK409::digestConfigData() {
    digestChannels();
    digestAdditionalOptions();
}

} // namespace tarvek
