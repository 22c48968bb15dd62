#pragma once
// tarvek checkout: the automatic part of an I/O checkout from the command line. Reads the
// coupler's inputs and records every point that passes by itself in the checkout file (made from
// an I/O list, or resumed), until Ctrl-C or until every input point is checked.

#include "cli/Command.h"

namespace tarvek::cli {

class CheckoutCommand : public Command {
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
