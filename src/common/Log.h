#pragma once
// The program's three text outputs: the diagnostic log (category "tarvek", info level),
// plain console lines on stdout, and the finest-level named loggers of the Modbus link.

#include <QLoggingCategory>
#include <QString>

Q_DECLARE_LOGGING_CATEGORY(lcDiag)

namespace tarvek {

// One line of the diagnostic log.
void diagLog(const QString& line);

// One plain line on the console (stdout), flushed at once.
void consoleLine(const QString& line);

} // namespace tarvek
