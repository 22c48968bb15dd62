/*
 * Applies the channel and stop-value editing rules directly to the lists, texts and byte buffers
 * it is given, keeping no state of its own.
 */
#include "ui/io_config/IoConfigRules.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>

namespace tarvek::iocfg {

void setEnabledChannels(QList<bool>& channels, int i, bool on) {
    const int n = int(channels.size());
    if (i < 0 || i >= n)
        return;
    if (on) {
        for (int k = 0; k <= i; ++k)
            channels[k] = true;
    } else {
        // With 8 channels and i = 5 this clears 7, 6 and 5 and leaves 0 to 4 as they were.
        for (int k = n - 1; k >= i; --k)
            channels[k] = false;
    }
}

void selectAllChannels(QList<bool>& channels, bool on) {
    for (int k = 1; k < channels.size(); ++k)
        channels[k] = on;
}

QString validateStopValue(const QString& text) {
    if (text.isEmpty())
        return {};
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, 10);
    // The pattern turns away signed text such as "-5", which toLongLong accepts; ok turns away
    // digit strings too long for a qlonglong.
    if (!digits.match(text).hasMatch() || !ok)
        return QCoreApplication::translate("tarvek::IoConfigRules", "Please enter a valid number");
    if (v > stopValueMax)
        return QCoreApplication::translate("tarvek::IoConfigRules", "Value must not exceed %1")
            .arg(stopValueMax);
    return {};
}

int stopValueAt(const QByteArray& stopValues, int channel) {
    return stopvalues::holds(stopValues, channel) ? stopvalues::read(stopValues, channel) : 0;
}

ClampResult clampStopValue(const QString& text) {
    if (text.isEmpty())
        return {0, QStringLiteral("0")};
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok, 10);
    if (!ok)
        return {std::nullopt, text};
    // A negative number becomes 0. Text whose value is in range is returned as typed, so "007"
    // stays "007".
    const int clamped = int(std::clamp<qlonglong>(v, 0, stopValueMax));
    return {clamped, clamped == v ? text : QString::number(clamped)};
}

void storeStopValue(QByteArray& stopValues, int channel, int value) {
    stopvalues::writeGrowing(stopValues, channel, quint16(value));
}

} // namespace tarvek::iocfg
