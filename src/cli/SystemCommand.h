#pragma once
// Prints the system block, or checks new values with the system configuration screen's rules and writes them.

#include "cli/Command.h"

namespace tarvek::cli {

class SystemCommand : public Command {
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
