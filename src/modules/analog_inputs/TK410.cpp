/*
 * Handles the thermocouple model, where two screen options share one byte and each channel has a
 * range of its own. It replaces the base class's option translation, because bytes 4 to 7 hold the
 * ranges of the first two channels here instead of a module-wide range and filter. The constructor
 * fills the lists and tables first and digests last.
 */
#include "modules/analog_inputs/TK410.h"

#include "modules/Catalogue.h"
#include "modules/analog_inputs/TemperatureOptions.h"

namespace tarvek {

const QString TK410::burnoutDetection = QStringLiteral("Burnout Detection");
const QString TK410::temperatureUnit = QStringLiteral("Temperature Unit");

namespace {
constexpr int kBurnoutMarker = 0x60;
}

TK410::TK410() : AnalogInputSlot(modelInfo(QStringLiteral("TK-410"))) {
    // A label's position is its stored code, so reordering the list or inserting in the middle
    // changes what existing bytes mean: "K" is 1 and "0-1.25V" is 14.
    rangeOptions = {QStringLiteral("J"),       QStringLiteral("K"),        QStringLiteral("E"),
                    QStringLiteral("R"),       QStringLiteral("S"),        QStringLiteral("T"),
                    QStringLiteral("B"),       QStringLiteral("N"),        QStringLiteral("C"),
                    QStringLiteral("0-39mV"),  QStringLiteral("+/-39mV"),  QStringLiteral("+/-78mV"),
                    QStringLiteral("0-156mV"), QStringLiteral("+/-156mV"), QStringLiteral("0-1.25V")};
    // Gives the list its length as well as its defaults; digestEachChannelSelectedRange would read
    // nothing from an empty list.
    for (int i = 0; i < slotCfg.channelCount; ++i)
        channelRanges.append(QStringLiteral("J"));
    options.insertOrAssign(
        burnoutDetection,
        {{0, QStringLiteral(QT_TRANSLATE_NOOP("modules", "Low Side Burnout (Min Scale)"))},
         {1, QStringLiteral(QT_TRANSLATE_NOOP("modules", "High Side Burnout (Max Scale)"))}});
    options.insertOrAssign(temperatureUnit,
                           {{0, QStringLiteral(QT_TRANSLATE_NOOP("modules", "Celsius"))},
                            {1, QStringLiteral(QT_TRANSLATE_NOOP("modules", "Fahrenheit"))}});
    options.insertOrAssign(floatBehavior, temperature::floatBehaviorTable());
    selectedOptions = {{burnoutDetection, QStringLiteral("Low Side Burnout (Min Scale)")},
                       {temperatureUnit, QStringLiteral("Celsius")},
                       {floatBehavior, QStringLiteral("IEEE754")}};
    digestConfigData();
}

void TK410::updateConfigData(const SelectedOptions& selected, const QList<bool>& enabled,
                             const QStringList& ranges) {
    parseChannels(enabled);
    parseAdditionalOptions(selected);
    parseEachChannelSelectedRange(ranges);
    logConfigData();
}

void TK410::digestConfigData() {
    digestChannels();
    digestEachChannelSelectedRange();
    digestAdditionalOptions();
}

void TK410::parseAdditionalOptions(const SelectedOptions& selected) {
    const QString* burnout = selected.find(burnoutDetection);
    const QString* unit = selected.find(temperatureUnit);
    // Both choices are needed because they are packed into one byte; with either missing, bytes 2
    // and 3 keep their values.
    if (burnout && unit) {
        const int a = optionCode(burnoutDetection, *burnout);
        const int u = optionCode(temperatureUnit, *unit);
        setConfigByte(2, kBurnoutMarker);
        // High side with Fahrenheit gives 3 + 4 = 7; low side with Celsius gives 1.
        setConfigByte(3, (a == 1 ? 3 : 1) + (u == 1 ? 4 : 0));
    }
    if (const QString* label = selected.find(floatBehavior))
        firstBlock().tempOptions = enumFromIndex<TempOptions>(optionCode(floatBehavior, *label));
}

void TK410::digestAdditionalOptions() {
    if (configByte(2) == kBurnoutMarker) {
        // Undoes the packing: 5 reads as low side, Fahrenheit. A value outside 3, 5 and 7 falls
        // back to low side and Celsius.
        const int c = configByte(3);
        selectedOptions.insertOrAssign(burnoutDetection,
                                       optionLabel(burnoutDetection, (c == 3 || c == 7) ? 1 : 0));
        selectedOptions.insertOrAssign(temperatureUnit,
                                       optionLabel(temperatureUnit, (c == 5 || c == 7) ? 1 : 0));
    }
    selectedOptions.insertOrAssign(floatBehavior,
                                   optionLabel(floatBehavior, enumIndex(firstBlock().tempOptions)));
}

} // namespace tarvek
