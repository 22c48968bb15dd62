#pragma once
// The editing rules of the I/O configuration views, free of widgets.

#include "modules/StopValues.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace tarvek::iocfg {

constexpr int stopValueMax = stopvalues::maxValue;

// Keeps the enabled channels a prefix: on ticks channels 0..i, off unticks n-1 down to i.
// An index at or beyond the list's size changes nothing.
void setEnabledChannels(QList<bool>& channels, int i, bool on);

// "Select All": every channel but the first takes the new state.
void selectAllChannels(QList<bool>& channels, bool on);

// The message under a stop-value field while typing: empty text and valid numbers give none.
QString validateStopValue(const QString& text);

// Channel i's stop value from the buffer (big-endian at bytes 2i, 2i + 1); 0 past its end.
int stopValueAt(const QByteArray& stopValues, int channel);

// What _validateAndClampValue does with a field's text: the value to store (none: store
// nothing) and the text the field should show afterwards.
struct ClampResult {
    std::optional<int> value;
    QString text;
};
ClampResult clampStopValue(const QString& text);

// Stores value into channel i's two bytes (the buffer grows to hold them).
void storeStopValue(QByteArray& stopValues, int channel, int value);

} // namespace tarvek::iocfg
