#pragma once
// One command of the tarvek tool: its name, its one-line description, its arguments and
// options, and the coroutine that runs it. Cli picks the command, parses its arguments with
// QCommandLineParser and runs execute() on the event loop.

#include "cli/Arguments.h"
#include "cli/CliOutput.h"

#include <QCommandLineParser>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

#include <optional>

namespace tarvek {
class Tarvek;
}

namespace tarvek::cli {

class Command {
public:
    virtual ~Command();

    virtual QString name() const = 0;
    virtual QString description() const = 0;
    // The arguments after the command's name, as the usage line shows them.
    virtual QString synopsis() const = 0;
    // Adds the command's own options and positional arguments (--help and --verbose are common).
    virtual void addOptions(QCommandLineParser& parser) const = 0;
    // How many positional arguments the command takes.
    virtual int minArguments() const = 0;
    virtual int maxArguments() const { return minArguments(); }
    // Whether the command has --json.
    virtual bool hasJson() const { return false; }

    // Runs the command; the exit status. Refusals may also be thrown as CliError.
    virtual QCoro::Task<int> execute(const QCommandLineParser& parser, CliOutput& out) = 0;

    // "Usage: tarvek NAME SYNOPSIS", the description, then the options.
    QString helpText(const QCommandLineParser& parser) const;
};

// Settings of the whole tool, from its global options; every coupler a command makes gets them.
struct ToolSettings {
    // --timeout: the deadline of every Modbus request (also caps each firmware page attempt).
    std::optional<int> requestTimeoutMs;
};
ToolSettings& toolSettings();
// "--timeout SECONDS": a number of seconds above 0 and at most 3600 (fractions allowed).
// Throws CliError (1) "Invalid --timeout value: ...".
int parseTimeoutSeconds(const QString& text);
// Applies the tool's settings to a coupler object before it is used.
void applyToolSettings(Tarvek& coupler);

// Helpers shared by the commands that talk to a coupler over Modbus TCP.

// The connect sequence of the device selection screen; its notices go to out. Throws CliError
// (1) when the device could not be reached or any step of the sequence was refused, failed or
// timed out: nothing read from defaults is ever shown as the device's data.
QCoro::Task<void> connectAndRead(Tarvek& coupler, DeviceAddress address, CliOutput& out);

// Sets the address and reads the system block only; throws CliError (1) with the screen's
// "Failed to connect to device at " notice when the device could not be reached, and CliError (1)
// when the read failed.
QCoro::Task<void> connectForSystemBlock(Tarvek& coupler, DeviceAddress address, CliOutput& out);

} // namespace tarvek::cli
