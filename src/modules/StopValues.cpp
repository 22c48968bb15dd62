/*
 * Reads and writes stop values as 16-bit words in a raw byte buffer and finds the first one above
 * the limit. holds is the bounds test: writeGrowing and outputValues ask it before they touch the
 * bytes, while read and write called directly throw on a missing channel.
 */
#include "modules/StopValues.h"

#include "common/Bytes.h"

namespace tarvek::stopvalues {

namespace {
constexpr const char* what = "stop values";
} // namespace

int outputChannels(const SlotIoCfg& cfg) {
    return cfg.analogOutputsBytes / 4;
}

bool holds(const QByteArray& stopValues, int channel) {
    // The channel's second byte must exist too: 16 bytes hold channels 0..7.
    return channel >= 0 && 2 * qsizetype(channel) + 1 < stopValues.size();
}

quint16 read(const QByteArray& stopValues, int channel) {
    return bytes::u16be(stopValues, 2 * qsizetype(channel), what);
}

void write(QByteArray& stopValues, int channel, quint16 value) {
    bytes::putU16be(stopValues, 2 * qsizetype(channel), value, what);
}

void writeGrowing(QByteArray& stopValues, int channel, quint16 value) {
    if (channel < 0)
        return;
    // Channel 2 grows an empty buffer to 6 bytes; a buffer already long enough is not cut.
    if (!holds(stopValues, channel))
        stopValues.resize(2 * qsizetype(channel) + 2, '\0');
    write(stopValues, channel, value);
}

std::vector<quint16> outputValues(const SlotIoCfg& cfg) {
    std::vector<quint16> values;
    for (int i = 0; i < outputChannels(cfg) && holds(cfg.stopValues, i); ++i)
        values.push_back(read(cfg.stopValues, i));
    return values;
}

std::optional<OutOfRange> firstAboveMax(const SlotIoCfg& cfg) {
    const std::vector<quint16> values = outputValues(cfg);
    for (size_t i = 0; i < values.size(); ++i)
        if (values[i] > maxValue)
            return OutOfRange{int(i), values[i]};
    return std::nullopt;
}

QString outOfRangeText(const OutOfRange& bad) {
    return QStringLiteral("channel %1: stop value %2 is above %3")
        .arg(bad.channel + 1)
        .arg(bad.value)
        .arg(maxValue);
}

} // namespace tarvek::stopvalues
