// The yardstick of the window start benchmark: an empty Qt Widgets window of the configurator's
// size, with the same first-paint probe (TARVEK_FIRST_PAINT=1).
//
// With --text it also draws one line in the configurator's font (DejaVu Sans, 10 pt): the second
// yardstick, which shows what drawing any text at all costs (fonts, shaping, font caches).

#include "app/FirstPaintReport.h"

#include <QApplication>
#include <QFont>
#include <QLabel>
#include <QWidget>

#include <cstring>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tarvek::installFirstPaintReport();
    const bool withText = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    QWidget window;
    window.resize(1400, 800);
    window.setWindowTitle(QStringLiteral("bare window"));
    if (withText) {
        QFont font(QStringLiteral("DejaVu Sans"));
        font.setPointSizeF(10);
        QApplication::setFont(font);
        auto* line = new QLabel(QStringLiteral("Searching for devices on the network..."), &window);
        line->move(20, 20);
    }
    window.show();
    return app.exec();
}
