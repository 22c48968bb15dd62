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

// Helpers shared by the commands that talk to a coupler over Modbus TCP.

// The connect sequence of the device selection screen; its notices go to out. Throws CliError
// (1, already reported) when the device could not be reached.
QCoro::Task<void> connectAndRead(Tarvek& coupler, DeviceAddress address, CliOutput& out);

// Sets the address and reads the system block only; throws CliError (1) with the screen's
// "Failed to connect to device at " notice when the device could not be reached.
QCoro::Task<void> connectForSystemBlock(Tarvek& coupler, DeviceAddress address, CliOutput& out);

} // namespace tarvek::cli
