/*
 * Builds the three temperature models and the two option tables they share. Each constructor loads
 * its tables, then digests the catalogue's bytes into screen state; each updateConfigData goes the
 * other way when the screen changes. The thermistor and RTD models rely on the base class for the
 * option bytes, while the thermocouple model packs and unpacks its own.
 */
#include "modules/Catalogue.h"
#include "modules/analog_inputs/TK408.h"
#include "modules/analog_inputs/TK409.h"
#include "modules/analog_inputs/TK410.h"
#include "modules/analog_inputs/TemperatureOptions.h"

namespace tarvek {

namespace temperature {

// The odd codes combine two choices: 1 is the base, 2 is added for high side and 4 for Fahrenheit,
// so high side in Fahrenheit is 1 + 2 + 4 = 7.
OptionTable burnoutUnitsTable() {
    return {{1, QStringLiteral("Low Side Burnout Min Scale in Celsius")},
            {3, QStringLiteral("High Side Burnout Max Scale in Celsius")},
            {5, QStringLiteral("Low Side Burnout Min Scale in Fahrenheit")},
            {7, QStringLiteral("High Side Burnout Max Scale in Fahrenheit")}};
}

// Codes start at 1 because they are converted straight to and from TempOptions indexes; index 0
// has no label, and looking it up throws.
OptionTable floatBehaviorTable() {
    return {{1, QStringLiteral("IEEE754")}, {2, QStringLiteral("Integer and Decimal")}};
}

} // namespace temperature

// ---- TK-408 ----

TK408::TK408() : AnalogInputSlot(modelSpec(QStringLiteral("TK-408"))) {
    options.insertOrAssign(burnoutUnits, temperature::burnoutUnitsTable());
    // The keys are what byte 5 stores after the 0x20 marker, so "10K-CP" is written as 2.
    options.insertOrAssign(range, {{0, QStringLiteral("2252")},
                                   {1, QStringLiteral("10K-AN")},
                                   {2, QStringLiteral("10K-CP")},
                                   {3, QStringLiteral("5K")},
                                   {4, QStringLiteral("3K")},
                                   {5, QStringLiteral("1.8K")}});
    options.insertOrAssign(digitalFilter,
                           {{0, QStringLiteral("33Hz/16bit/61ms")}, {1, QStringLiteral("470Hz/14bit/4ms")}});
    options.insertOrAssign(floatBehavior, temperature::floatBehaviorTable());
    // Runs last because each matching marker is resolved through the tables above.
    digestConfigData();
}

// The per-channel ranges parameter is left unnamed because this model has a single range, which
// arrives in selected. Logging comes last so that it shows the finished bytes; a throw from an
// unknown label skips it.
void TK408::updateConfigData(const SelectedOptions& selected, const QList<bool>& enabled, const QStringList&) {
    parseChannels(enabled);
    parseAdditionalOptions(selected);
    logConfigData();
}

void TK408::digestConfigData() {
    digestChannels();
    digestAdditionalOptions();
}

// ---- TK-409 ----

TK409::TK409() : AnalogInputSlot(modelSpec(QStringLiteral("TK-409"))) {
    options.insertOrAssign(burnoutUnits, temperature::burnoutUnitsTable());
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
    // Labels are matched by exact text, and these use spaces where the TK-408 ones use slashes, so
    // the two models' filter labels are not interchangeable.
    options.insertOrAssign(digitalFilter,
                           {{0, QStringLiteral("33Hz 16bit 61ms")}, {1, QStringLiteral("470Hz 14bit 4ms")}});
    options.insertOrAssign(floatBehavior, temperature::floatBehaviorTable());
    // Starting choices for options whose markers the stored bytes lack; the digest that follows
    // overwrites the others. The float behaviour is replaced only for a temperature slot.
    selectedOptions = {{burnoutUnits, QStringLiteral("Low Side Burnout Min Scale in Celsius")},
                       {range, QStringLiteral("jPt100")},
                       {digitalFilter, QStringLiteral("33Hz 16bit 61ms")},
                       {floatBehavior, QStringLiteral("IEEE754")}};
    digestConfigData();
}

void TK409::updateConfigData(const SelectedOptions& selected, const QList<bool>& enabled, const QStringList&) {
    parseChannels(enabled);
    parseAdditionalOptions(selected);
    logConfigData();
}

// Channels go first, so a bad channel index throws before selectedOptions changes.
void TK409::digestConfigData() {
    digestChannels();
    digestAdditionalOptions();
}

// ---- TK-410 ----

const QString TK410::burnoutDetection = QStringLiteral("Burnout Detection");
const QString TK410::temperatureUnit = QStringLiteral("Temperature Unit");

namespace {
constexpr int kBurnoutMarker = 0x60;
}

TK410::TK410() : AnalogInputSlot(modelSpec(QStringLiteral("TK-410"))) {
    // Order matters, because the index of a label is its stored code: "T" is 5 and "0-39mV" is 9.
    rangeOptions = {QStringLiteral("J"),        QStringLiteral("K"),        QStringLiteral("E"),
                    QStringLiteral("R"),        QStringLiteral("S"),        QStringLiteral("T"),
                    QStringLiteral("B"),        QStringLiteral("N"),        QStringLiteral("C"),
                    QStringLiteral("0-39mV"),   QStringLiteral("+/-39mV"),  QStringLiteral("+/-78mV"),
                    QStringLiteral("0-156mV"),  QStringLiteral("+/-156mV"), QStringLiteral("0-1.25V")};
    // One entry per channel must exist before the digest, which takes its loop count from this
    // list.
    for (int i = 0; i < slotCfg.channelCount; ++i)
        channelRanges.append(QStringLiteral("J"));
    options.insertOrAssign(burnoutDetection, {{0, QStringLiteral("Low Side Burnout (Min Scale)")},
                                              {1, QStringLiteral("High Side Burnout (Max Scale)")}});
    options.insertOrAssign(temperatureUnit, {{0, QStringLiteral("Celsius")}, {1, QStringLiteral("Fahrenheit")}});
    options.insertOrAssign(floatBehavior, temperature::floatBehaviorTable());
    selectedOptions = {{burnoutDetection, QStringLiteral("Low Side Burnout (Min Scale)")},
                       {temperatureUnit, QStringLiteral("Celsius")},
                       {floatBehavior, QStringLiteral("IEEE754")}};
    digestConfigData();
}

// A label rejected by parseAdditionalOptions throws before any range byte is written, but the
// channel bytes have already changed by then.
void TK410::updateConfigData(const SelectedOptions& selected, const QList<bool>& enabled,
                             const QStringList& ranges) {
    parseChannels(enabled);
    parseAdditionalOptions(selected);
    parseEachChannelSelectedRange(ranges);
    logConfigData();
}

void TK410::digestConfigData() {
    digestChannels();
    // Ranges are read before the options, so an invalid range code leaves selectedOptions as it
    // was, while channels decoded earlier keep their new range.
    digestEachChannelSelectedRange();
    digestAdditionalOptions();
}

void TK410::parseAdditionalOptions(const SelectedOptions& selected) {
    const QString* burnout = selected.find(burnoutDetection);
    const QString* unit = selected.find(temperatureUnit);
    // One byte carries both settings, so it is rewritten only when both are known.
    if (burnout && unit) {
        const int a = optionCode(burnoutDetection, *burnout);
        const int u = optionCode(temperatureUnit, *unit);
        setConfigByte(2, kBurnoutMarker);
        // High side and Celsius give 3 + 0 = 3; low side and Fahrenheit give 1 + 4 = 5.
        setConfigByte(3, (a == 1 ? 3 : 1) + (u == 1 ? 4 : 0));
    }
    if (const QString* label = selected.find(floatBehavior))
        firstBlock().tempOptions = enumFromIndex<TempOptions>(optionCode(floatBehavior, *label));
}

void TK410::digestAdditionalOptions() {
    if (configByte(2) == kBurnoutMarker) {
        // Splits the shared byte into two table codes: 7 yields 1 and 1, high side and Fahrenheit.
        // Values other than 3, 5 and 7 yield 0 and 0.
        const int c = configByte(3);
        selectedOptions.insertOrAssign(burnoutDetection, optionLabel(burnoutDetection, (c == 3 || c == 7) ? 1 : 0));
        selectedOptions.insertOrAssign(temperatureUnit, optionLabel(temperatureUnit, (c == 5 || c == 7) ? 1 : 0));
    }
    // Runs whether or not the burnout marker matched, because this setting lives in the first
    // register block and not in the configuration bytes.
    selectedOptions.insertOrAssign(floatBehavior, optionLabel(floatBehavior, enumIndex(firstBlock().tempOptions)));
}

} // namespace tarvek
