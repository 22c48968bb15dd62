#pragma once
// Stop values of the analog outputs: what the coupler drives on each output while the link is
// down in stop mode. They travel in the 16 stop bytes of a slot record, output channel i
// (0-based) as an unsigned 16-bit big-endian word at bytes 2i and 2i + 1.
//
// The coupler takes 0..maxValue. What the program edits stays within it; values the coupler
// reports are kept as read; a station file with a larger value is refused (firstAboveMax).

#include "modules/SlotIoCfg.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace tarvek::stopvalues {

constexpr int maxValue = 4095;

// The output channels of a record: analogOutputsBytes / 4 (4 or 8 for the output models, 2 for
// the combos, 0 for every other module).
int outputChannels(const SlotIoCfg& cfg);

// Whether the buffer holds the two bytes of a 0-based channel.
bool holds(const QByteArray& stopValues, int channel);

// The value of a channel; std::out_of_range naming "stop values" when its bytes are not there.
quint16 read(const QByteArray& stopValues, int channel);

// Stores a channel's value; std::out_of_range when its bytes are not there.
void write(QByteArray& stopValues, int channel, quint16 value);

// Stores a channel's value, growing the buffer with zeros to hold it; a negative channel changes
// nothing.
void writeGrowing(QByteArray& stopValues, int channel, quint16 value);

// The values of the record's output channels whose bytes the buffer holds, channel 1 first.
std::vector<quint16> outputValues(const SlotIoCfg& cfg);

// The first output channel whose value is above maxValue.
struct OutOfRange {
    int channel = 0; // 0-based
    int value = 0;
};
std::optional<OutOfRange> firstAboveMax(const SlotIoCfg& cfg);

// "channel 3: stop value 5000 is above 4095" (channel 1-based).
QString outOfRangeText(const OutOfRange& bad);

} // namespace tarvek::stopvalues
