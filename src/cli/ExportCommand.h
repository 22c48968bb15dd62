#pragma once
// Connects and saves the station (its slot records) as a station file.

#include "cli/Command.h"

namespace tarvek::cli {

class ExportCommand : public Command {
public:
    QString name() const override;
    QString description() const override;
    QString synopsis() const override;
    void addOptions(QCommandLineParser& parser) const override;
    int minArguments() const override;
    QCoro::Task<int> execute(const QCommandLineParser& parser, CliOutput& out) override;
};

} // namespace tarvek::cli
