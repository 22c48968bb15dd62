#pragma once
#include "modules/analog_inputs/AnalogInputSlot.h"

namespace tarvek {

// Thermocouple and millivolt inputs, 4 channels, a range per channel. Configuration bytes:
// channels (0, 1), burnout/unit (2 = 0x60, 3 = 1 + 2 if high side + 4 if Fahrenheit), channel
// i's range at 2i + 4 (0x21 + i) and 2i + 5 (position in rangeOptions), 12..19 zero.
class TK410 : public AnalogInputSlot {
public:
    static const QString burnoutDetection; // "Burnout Detection"
    static const QString temperatureUnit;  // "Temperature Unit"

    TK410();
    void updateConfigData(const SelectedOptions& selected, const QList<bool>& enabled,
                          const QStringList& ranges) override;
    void digestConfigData() override;
    void parseAdditionalOptions(const SelectedOptions& selected) override;
    void digestAdditionalOptions() override;
};

} // namespace tarvek
