#pragma once
// Finds couplers on the network by multicast discovery (the device selection screen's search).

#include "cli/Command.h"

namespace tarvek::cli {

class DiscoverCommand : public Command {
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
