#pragma once
// Checks a firmware image and sends it to the coupler page by page.

#include "cli/Command.h"

namespace tarvek::cli {

class FirmwareCommand : public Command {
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
