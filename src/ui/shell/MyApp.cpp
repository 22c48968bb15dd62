#include "ui/shell/MyApp.h"

#include "ui/module_config/MyHomePage.h"
#include "ui/shell/PageStack.h"
#include "ui/shell/Theme.h"

#include <QApplication>
#include <QScreen>

namespace tarvek {

QString MyApp::windowTitleFor(const QString& version) {
    return QStringLiteral("TARVEK Configurator v") + version;
}

MyApp::MyApp(QString packageInfo, QWidget* parent)
    : QMainWindow(parent), m_packageInfo(std::move(packageInfo)) {
    setObjectName(QStringLiteral("myApp"));
    // A light scheme around the blue seed colour, for the window and for every dialog and pop-up list
    // (those are windows of their own).
    QPalette pal = QApplication::palette();
    pal.setColor(QPalette::Window, theme::surface());
    pal.setColor(QPalette::Base, Qt::white);
    pal.setColor(QPalette::Text, QColor(0x1d, 0x26, 0x30));
    pal.setColor(QPalette::Highlight, theme::primary());
    pal.setColor(QPalette::HighlightedText, Qt::white);
    pal.setColor(QPalette::Link, theme::primary());
    QApplication::setPalette(pal);
    setPalette(pal);
    if (qApp->styleSheet().isEmpty())
        qApp->setStyleSheet(theme::applicationStyleSheet());
    const QString version = m_packageInfo;
    m_stack =
        new PageStack([version] { return new MyHomePage(QStringLiteral("TARVEK Configurator"), version); });
    connect(m_stack, &PageStack::homeShown, this, [this] {
        if (auto* home = qobject_cast<MyHomePage*>(m_stack->home()))
            home->rebuild();
    });
    setCentralWidget(m_stack);
    resize(windowWidth, windowHeight);
}

void MyApp::showCentred() {
    setMinimumSize(windowWidth, windowHeight);
    resize(windowWidth, windowHeight);
    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect avail = screen->availableGeometry();
        move(avail.center() - QPoint(windowWidth / 2, windowHeight / 2));
    }
    setWindowTitle(windowTitleFor(m_packageInfo));
    show();
}

} // namespace tarvek
