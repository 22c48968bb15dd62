#include "common/Log.h"

#include <cstdio>

Q_LOGGING_CATEGORY(lcDiag, "tarvek", QtInfoMsg)

namespace tarvek {

void diagLog(const QString& line) { qCInfo(lcDiag).noquote() << line; }

void consoleLine(const QString& line) {
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

} // namespace tarvek
