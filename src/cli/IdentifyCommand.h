#pragma once
// Makes the coupler with the given MAC address blink its LED.

#include "cli/Command.h"

namespace tarvek::cli {

class IdentifyCommand : public Command {
public:
    QString name() const override;
    QString description() const override;
    QString synopsis() const override;
    void addOptions(QCommandLineParser& parser) const override;
    int minArguments() const override;
    QCoro::Task<int> execute(const QCommandLineParser& parser, CliOutput& out) override;
};

} // namespace tarvek::cli
