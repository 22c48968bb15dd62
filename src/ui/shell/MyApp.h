#pragma once
// The application frame: the one main window with the page stack whose home is MyHomePage.

#include "ui/shell/WindowSeams.h"

#include <QMainWindow>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>

namespace tarvek {

class AppSettings;
class LogFile;
class PageStack;
class SafetyBanner;
class Tarvek;

class MyApp : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int windowWidth = 1400;
    static constexpr int windowHeight = 800;

    // coupler: the program's coupler (outlives the window); packageInfo: the application's version
    // text; timings: the waits of the window's screens (tests shorten them; see WindowSeams).
    MyApp(Tarvek& coupler, QString packageInfo, UiTimings timings = {}, QWidget* parent = nullptr);

    // "TARVEK Configurator v" + version.
    static QString windowTitleFor(const QString& version);

    PageStack* pageStack() const { return m_stack; }
    SafetyBanner* safetyBanner() const { return m_banner; }
    QString packageInfo() const { return m_packageInfo; }
    Tarvek& coupler() const { return m_coupler; }
    // What tests change in this window: queued dialog answers and file paths, and its timings.
    WindowSeams& seams() const { return *m_seams; }

    // Hands the window what it remembers between runs (it becomes the owner) and sets the
    // coupler's reply timeout from them. Without settings the window remembers nothing.
    void setSettings(AppSettings* settings);
    AppSettings* settings() const { return m_settings; }

    // The log file the diagnostic log also goes to (About offers it); null when none.
    void setLogFile(std::shared_ptr<LogFile> log) { m_log = std::move(log); }
    std::shared_ptr<LogFile> logFile() const { return m_log; }

    // Size, minimum size, place (the remembered one when it is on a screen, else centred) and
    // title; then shows the window.
    void showCentred();

    // Saves the window's place and size to its settings (also done on close).
    void rememberGeometry();

    // Whether a close was asked for and waits for forced outputs to be released.
    bool isClosing() const { return m_closing.has_value() && !m_closing->isReady(); }

    static const QString releasingText;
    static const QString notReleasedTitle;

protected:
    // With outputs forced by an I/O check, the close waits (without blocking the event loop) until
    // they are released, at most the coupler's request deadline; any force left on the device is
    // logged and shown in a dialog before the window closes for real.
    void closeEvent(QCloseEvent* event) override;

private:
    QCoro::Task<void> closeAfterRelease();

    bool m_mayClose = false;
    std::optional<QCoro::Task<void>> m_closing;

    Tarvek& m_coupler;
    QString m_packageInfo;
    WindowSeams* m_seams = nullptr;
    PageStack* m_stack = nullptr;
    SafetyBanner* m_banner = nullptr;
    AppSettings* m_settings = nullptr;
    std::shared_ptr<LogFile> m_log;
};

} // namespace tarvek
