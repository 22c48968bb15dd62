#pragma once
// How the device selection screen writes a discovered coupler's facts.

#include "discovery/DeviceInfo.h"

#include <QColor>
#include <QString>

namespace tarvek {

// The alias up to its first 0 ("" for an empty alias).
QString _extractAlias(const DeviceInfo& record);
// "1.2.10", or "1.2.10_beta" when the suffix (blanks removed) is not empty.
QString _extractVersion(const DeviceInfo& record);

// The status indicator's name and colour for a reported status code.
struct StatusLook {
    QString name;
    QColor color;
};
StatusLook deviceStatusLook(int code);

// The text scale of the screen: window width / 1400 within 0.8 .. 1.5.
double textScaleFor(int windowWidth);
// A base size times the scale, limited to [lo, hi].
int scaledSize(double base, double scale, int lo, int hi);

} // namespace tarvek
