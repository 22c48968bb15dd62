#pragma once
// Prints the register map of a coupler or a station file as a table, or writes the map screen's CSV.

#include "cli/Command.h"

namespace tarvek::cli {

class MapCommand : public Command {
public:
    QString name() const override;
    QString description() const override;
    QString synopsis() const override;
    void addOptions(QCommandLineParser& parser) const override;
    int minArguments() const override;
    QCoro::Task<int> execute(const QCommandLineParser& parser, CliOutput& out) override;
};

} // namespace tarvek::cli
