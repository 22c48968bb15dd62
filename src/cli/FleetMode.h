#pragma once
// Fleet mode of configure, firmware and system: several targets (HOST arguments, --hosts FILE,
// --discovered with --alias-glob / --older-than), worked on in parallel (--jobs N), one progress
// line per device on a terminal, a summary table (device, result, seconds) or, with --json, one
// document with a result per device; --canary runs the first device alone first. The commands
// hand over to these functions when fleetRequested() says so.

#include "cli/CliOutput.h"

#include <QCommandLineParser>

#include <QCoro/QCoroTask>

namespace tarvek::cli {

// Adds --hosts, --discovered, --alias-glob, --older-than, --jobs, --canary and --json.
void addFleetOptions(QCommandLineParser& parser);

// The synopsis line of the fleet form, e.g. "[HOST[:PORT]...] IMAGE".
QString fleetSynopsis(const QString& trailing);

// Whether the command line asks for fleet mode: any fleet option, --json, or more positional
// arguments than the single-device form takes (singleCount).
bool fleetRequested(const QCommandLineParser& parser, int singleCount);

QCoro::Task<int> runFleetFirmware(const QCommandLineParser& parser, CliOutput& out);
QCoro::Task<int> runFleetConfigure(const QCommandLineParser& parser, CliOutput& out);
QCoro::Task<int> runFleetSystem(const QCommandLineParser& parser, CliOutput& out);

} // namespace tarvek::cli
