/*
 * Turns a coupler's reported fields into display text and colours, and window widths into bounded
 * pixel sizes; the factor from textScaleFor is what scaledSize is given as its scale.
 */
#include "ui/device_selection/DeviceText.h"

#include "common/DeviceTexts.h"
#include "ui/shell/Theme.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

namespace tarvek {

QString _extractAlias(const DeviceInfo& record) {
    return record.aliasText();
}

QString _extractVersion(const DeviceInfo& record) {
    return devicetexts::listText(record.verMajor, record.verMinor, record.verPatch, record.suffixText());
}

StatusLook deviceStatusLook(int code) {
    switch (code) {
    case 0:
        return {QCoreApplication::translate("tarvek::DeviceText", "Initializing"), theme::orange()};
    case 1:
        return {QCoreApplication::translate("tarvek::DeviceText", "Awaiting Configuration"), theme::orange()};
    case 2:
        return {QCoreApplication::translate("tarvek::DeviceText", "Operation OK"), theme::green()};
    case 3:
        return {QCoreApplication::translate("tarvek::DeviceText", "Suspended"), theme::red()};
    case 4:
        return {QCoreApplication::translate("tarvek::DeviceText", "Watchdog Timeout"), theme::purple()};
    case 5:
        return {QCoreApplication::translate("tarvek::DeviceText", "Slot Mismatch"), theme::red()};
    // Codes outside 0 to 5 are shown as unknown instead of failing.
    default:
        return {QCoreApplication::translate("tarvek::DeviceText", "Unknown Status"), theme::grey()};
    }
}

double textScaleFor(int windowWidth) {
    // A width of 1750 gives 1.25; 1000 would give 0.71 and is raised to 0.8.
    return std::clamp(windowWidth / 1400.0, 0.8, 1.5);
}

int scaledSize(double base, double scale, int lo, int hi) {
    // Rounds before limiting: 14 * 1.25 = 17.5 becomes 18. lo must not exceed hi.
    return std::clamp(int(std::lround(base * scale)), lo, hi);
}

} // namespace tarvek
