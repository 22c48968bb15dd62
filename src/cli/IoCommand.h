#pragma once
// tarvek io: the I/O check of a coupler from the command line. Prints snapshots of every
// channel (a table, refreshed with --watch, or JSON lines), forces outputs on request and
// releases them when the hold ends or on Ctrl-C / SIGTERM.

#include "cli/Command.h"

namespace tarvek::cli {

class IoCommand : public Command {
public:
    QString name() const override;
    QString description() const override;
    QString synopsis() const override;
    void addOptions(QCommandLineParser& parser) const override;
    int minArguments() const override;
    bool hasJson() const override { return true; }
    QCoro::Task<int> execute(const QCommandLineParser& parser, CliOutput& out) override;
};

// One --force argument "SLOT.CHANNEL=VALUE" (VALUE a number, or on/off/true/false for 1/0).
struct ForceRequest {
    int slot = 0;
    int channel = 0;
    double value = 0;
};
// Throws CliError (2) with a message naming the argument.
ForceRequest parseForce(const QString& text);

} // namespace tarvek::cli
