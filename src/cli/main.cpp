// tarvek: scripted commissioning of TARVEK couplers from the command line.

#include "cli/Cli.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <cstring>
#include <memory>

int main(int argc, char** argv) {
    // The PDF report lays its text out with fonts, which need the graphics layer; it runs without
    // a display (offscreen) unless the environment names another platform. Every other command
    // stays without it.
    std::unique_ptr<QCoreApplication> app;
    if (argc > 1 && std::strcmp(argv[1], "report") == 0) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        // The platform's start-up remarks (no runtime folder, ...) are no output of the tool; the
        // tool's own handler (--verbose) takes over from here.
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QCoreApplication::setApplicationName(QStringLiteral("tarvek"));
    tarvek::cli::Cli cli;
    return cli.run(QCoreApplication::arguments());
}
