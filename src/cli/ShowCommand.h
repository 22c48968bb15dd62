#pragma once
// Runs the connect sequence and prints the coupler's settings, its slots and every notice.

#include "cli/Command.h"

namespace tarvek::cli {

class ShowCommand : public Command {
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
