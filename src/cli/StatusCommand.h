#pragma once
// Reads the coupler's operational status (function 0x57) and prints its name.

#include "cli/Command.h"

namespace tarvek::cli {

class StatusCommand : public Command {
public:
    QString name() const override;
    QString description() const override;
    QString synopsis() const override;
    void addOptions(QCommandLineParser& parser) const override;
    int minArguments() const override;
    QCoro::Task<int> execute(const QCommandLineParser& parser, CliOutput& out) override;
};

} // namespace tarvek::cli
