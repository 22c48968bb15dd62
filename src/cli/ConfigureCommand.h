#pragma once
// Connects, loads a station file with the import checks and sends the I/O configuration and the address
// table.

#include "cli/Command.h"

namespace tarvek::cli {

class ConfigureCommand : public Command {
public:
    QString name() const override;
    QString description() const override;
    QString synopsis() const override;
    void addOptions(QCommandLineParser& parser) const override;
    int minArguments() const override;
    int maxArguments() const override;
    QCoro::Task<int> execute(const QCommandLineParser& parser, CliOutput& out) override;
};

} // namespace tarvek::cli
