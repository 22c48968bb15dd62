#pragma once
// The application frame: the one main window with the page stack whose home is MyHomePage.

#include <QMainWindow>

namespace tarvek {

class PageStack;

class MyApp : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int windowWidth = 1400;
    static constexpr int windowHeight = 800;

    // packageInfo: the application's version text.
    explicit MyApp(QString packageInfo, QWidget* parent = nullptr);

    // "TARVEK Configurator v" + version.
    static QString windowTitleFor(const QString& version);

    PageStack* pageStack() const { return m_stack; }
    QString packageInfo() const { return m_packageInfo; }

    // Size, minimum size, centring and title; then shows the window.
    void showCentred();

private:
    QString m_packageInfo;
    PageStack* m_stack = nullptr;
};

} // namespace tarvek
