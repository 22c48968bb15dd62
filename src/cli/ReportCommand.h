#pragma once
// tarvek report: the commissioning report of a checkout file, as PDF, HTML and CSV.

#include "cli/Command.h"

namespace tarvek::cli {

class ReportCommand : public Command {
public:
    QString name() const override;
    QString description() const override;
    QString synopsis() const override;
    void addOptions(QCommandLineParser& parser) const override;
    int minArguments() const override;
    QCoro::Task<int> execute(const QCommandLineParser& parser, CliOutput& out) override;
};

} // namespace tarvek::cli
