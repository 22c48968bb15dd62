// The yardstick of the window start benchmark: an empty Qt Widgets window of the configurator's
// size, with the same first-paint probe (TARVEK_FIRST_PAINT=1).

#include "app/FirstPaintReport.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tarvek::installFirstPaintReport();
    QWidget window;
    window.resize(1400, 800);
    window.setWindowTitle(QStringLiteral("bare window"));
    window.show();
    return app.exec();
}
