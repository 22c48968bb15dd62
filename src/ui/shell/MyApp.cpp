#include "ui/shell/MyApp.h"

#include "ui/module_config/MyHomePage.h"
#include "ui/shell/PageStack.h"
#include "ui/shell/Theme.h"
#include "ui/widgets/Assets.h"

#include <QApplication>
#include <QScreen>

namespace tarvek {

QString MyApp::windowTitleFor(const QString& version) {
    return QStringLiteral("TARVEK Configurator v") + version;
}

MyApp::MyApp(QString packageInfo, QWidget* parent)
    : QMainWindow(parent), m_packageInfo(std::move(packageInfo)) {
    setObjectName(QStringLiteral("myApp"));
    setWindowIcon(applicationIcon());
    // A light scheme around the blue seed colour.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, theme::surface());
    pal.setColor(QPalette::Highlight, theme::primary());
    pal.setColor(QPalette::Link, theme::primary());
    setPalette(pal);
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
