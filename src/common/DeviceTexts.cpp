/*
 * Builds the version texts from one shared number part; the forms differ only in how they join and
 * clean the suffix.
 */
#include "common/DeviceTexts.h"

namespace tarvek::devicetexts {

namespace {
QString numbers(int major, int minor, int patch) {
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
}
} // namespace

QString listText(int major, int minor, int patch, const QString& suffix) {
    // Trimmed before the test, so a suffix of blanks alone gives "1.2.10" without "_".
    const QString s = suffix.trimmed();
    return s.isEmpty() ? numbers(major, minor, patch) : numbers(major, minor, patch) + QLatin1Char('_') + s;
}

QString dialogText(int major, int minor, int patch, const QString& suffix) {
    const qsizetype nul = suffix.indexOf(QChar(0));
    return numbers(major, minor, patch) + QLatin1Char('_') + (nul >= 0 ? suffix.left(nul) : suffix);
}

// The suffix is neither trimmed nor cut here.
QString releaseText(int major, int minor, int patch, const QString& suffix) {
    const QString v = QLatin1Char('v') + numbers(major, minor, patch);
    return suffix.isEmpty() ? v : v + QLatin1Char('-') + suffix;
}

} // namespace tarvek::devicetexts
