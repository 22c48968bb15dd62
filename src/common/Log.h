#pragma once
// The program's three text outputs: the diagnostic log (category "tarvek", info level),
// plain console lines on stdout, and the finest-level named loggers of the Modbus link.

#include <QLoggingCategory>
#include <QString>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcDiag)

namespace tarvek {

// One line of the diagnostic log.
void diagLog(const QString& line);

// One line of the diagnostic log for a write to a device: "Device write: <what> to <target>:
// <result>" (result "ok" or "failed: <reason>").
void logDeviceWrite(const QString& what, const QString& target, const QString& result);

// One plain line on the console (stdout), flushed at once.
void consoleLine(const QString& line);

// Where console lines go. By default (an empty sink) they are written to stdout. A front end
// whose stdout carries a document (the command-line tool's --json) routes them elsewhere or
// drops them with a sink that ignores its line. Returns the sink that was set before.
using ConsoleSink = std::function<void(const QString& line)>;
ConsoleSink setConsoleSink(ConsoleSink sink);

} // namespace tarvek
