#pragma once
// Compares two stations, each a coupler (HOST[:PORT]) or a station file, and prints what differs.
// Exit status as diff(1): 0 equal, 1 different, 2 trouble (a station could not be read, usage).

#include "cli/Command.h"

namespace tarvek::cli {

class DiffCommand : public Command {
public:
    QString name() const override;
    QString description() const override;
    QString synopsis() const override;
    void addOptions(QCommandLineParser& parser) const override;
    int minArguments() const override;
    bool hasJson() const override { return true; }
    QCoro::Task<int> execute(const QCommandLineParser& parser, CliOutput& out) override;
};

} // namespace tarvek::cli
