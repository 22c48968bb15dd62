/*
 * Sends diagnostic lines through Qt's logging and console lines to a replaceable sink, or to
 * stdout while none is set.
 */
#include "common/Log.h"

#include <cstdio>

Q_LOGGING_CATEGORY(lcDiag, "tarvek", QtInfoMsg)

namespace tarvek {

void diagLog(const QString& line) {
    // Without noquote, Qt would put the text in quotation marks and escape special characters.
    qCInfo(lcDiag).noquote() << line;
}

void logDeviceWrite(const QString& what, const QString& target, const QString& result) {
    qCInfo(lcDiag).noquote() << QStringLiteral("Device write: %1 to %2: %3").arg(what, target, result);
}

namespace {
ConsoleSink& consoleSink() {
    static ConsoleSink sink;
    return sink;
}
} // namespace

ConsoleSink setConsoleSink(ConsoleSink sink) {
    // The moved-from sink has no specified content, so it must be assigned anew right after.
    ConsoleSink previous = std::move(consoleSink());
    consoleSink() = std::move(sink);
    return previous;
}

void consoleLine(const QString& line) {
    if (const ConsoleSink& sink = consoleSink()) {
        sink(line);
        return;
    }
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace tarvek
