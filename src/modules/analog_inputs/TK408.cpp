/*
 * Supplies the option tables of the thermistor model and runs the base class's channel and option
 * translations in both directions. The range argument of updateConfigData is ignored, because one
 * range code at byte 5 serves the whole module: "5K" is stored as 3.
 */
#include "modules/analog_inputs/TK408.h"

#include "modules/Catalogue.h"
#include "modules/analog_inputs/TemperatureOptions.h"

namespace tarvek {

TK408::TK408() : AnalogInputSlot(modelInfo(QStringLiteral("TK-408"))) {
    options.insertOrAssign(burnoutUnits, temperature::burnoutUnitsTable());
    options.insertOrAssign(range, {{0, QStringLiteral("2252")},
                                   {1, QStringLiteral("10K-AN")},
                                   {2, QStringLiteral("10K-CP")},
                                   {3, QStringLiteral("5K")},
                                   {4, QStringLiteral("3K")},
                                   {5, QStringLiteral("1.8K")}});
    options.insertOrAssign(digitalFilter,
                           {{0, QStringLiteral("33Hz/16bit/61ms")}, {1, QStringLiteral("470Hz/14bit/4ms")}});
    options.insertOrAssign(floatBehavior, temperature::floatBehaviorTable());
    // Must come after the tables are filled, since optionLabel throws for an option without one.
    // No selections are preset here, so selectedOptions holds just what the bytes and tempOptions
    // yield.
    digestConfigData();
}

void TK408::updateConfigData(const SelectedOptions& selected, const QList<bool>& enabled,
                             const QStringList&) {
    parseChannels(enabled);
    parseAdditionalOptions(selected);
    logConfigData();
}

void TK408::digestConfigData() {
    digestChannels();
    digestAdditionalOptions();
}

} // namespace tarvek
