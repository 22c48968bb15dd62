// tarvek-configurator: the configurator's window.

#include "app/FirstPaintReport.h"
#include "ui/shell/MyApp.h"

#include <QApplication>
#include <QFont>
#include <QLocale>

#ifndef TARVEK_VERSION
#define TARVEK_VERSION "0.0.0"
#endif

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    tarvek::installFirstPaintReport(); // start-up benchmark only (TARVEK_FIRST_PAINT=1)
    QApplication::setApplicationName(QStringLiteral("TARVEK Configurator"));
    QApplication::setApplicationVersion(QStringLiteral(TARVEK_VERSION));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setStyle(QStringLiteral("Fusion"));
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    QApplication::setFont(font);

    tarvek::MyApp window(QApplication::applicationVersion());
    window.showCentred();
    return app.exec();
}
