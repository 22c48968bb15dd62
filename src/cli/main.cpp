// tarvek: scripted commissioning of TARVEK couplers from the command line.

#include "cli/Cli.h"

#include <QCoreApplication>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("tarvek"));
    tarvek::cli::Cli cli;
    return cli.run(QCoreApplication::arguments());
}
