#include "ui/shell/MyApp.h"

#include "common/Errors.h"
#include "common/Log.h"
#include "coupler/Tarvek.h"
#include "ui/iocheck/IoReleases.h"
#include "ui/module_config/MyHomePage.h"
#include "ui/module_config/QuestionDialog.h"
#include "ui/shell/AppSettings.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/Keyboard.h"
#include "ui/shell/Language.h"
#include "ui/shell/PageStack.h"
#include "ui/shell/SafetyBanner.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"
#include "ui/widgets/Assets.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPointer>
#include <QScreen>
#include <QVBoxLayout>

namespace tarvek {

const QString MyApp::releasingText =
    QStringLiteral(QT_TRANSLATE_NOOP("tarvek::MyApp", "Releasing forced outputs before closing"));
const QString MyApp::notReleasedTitle =
    QStringLiteral(QT_TRANSLATE_NOOP("tarvek::MyApp", "Forced outputs not released"));

QString MyApp::windowTitleFor(const QString& version) {
    return QStringLiteral("TARVEK Configurator v") + version;
}

MyApp::MyApp(Tarvek& coupler, QString packageInfo, UiTimings timings, QWidget* parent)
    : QMainWindow(parent), m_coupler(coupler), m_packageInfo(std::move(packageInfo)) {
    setObjectName(QStringLiteral("myApp"));
    // Before any page: the home page's first scan already uses the window's timings.
    m_seams = new WindowSeams(this, timings);
    setWindowIcon(applicationIcon());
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
    Tarvek* shown = &m_coupler;
    // The frame first, so that the home page is inside the window (and finds its seams) while it
    // is built.
    auto* frame = new QWidget(this);
    m_stack = new PageStack(
        [shown, version](QWidget* stack) {
            return new MyHomePage(*shown, QStringLiteral("TARVEK Configurator"), version, stack);
        },
        frame);
    connect(m_stack, &PageStack::homeShown, this, [this] {
        if (auto* home = qobject_cast<MyHomePage*>(m_stack->home()))
            home->rebuild();
    });
    // The safety banner sits above every page and stays until the user dismisses it.
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_banner = new SafetyBanner(frame);
    column->addWidget(m_banner);
    column->addWidget(m_stack, 1);
    setCentralWidget(frame);
    resize(windowWidth, windowHeight);
    installKeyboardSupport();
    installWindowShortcuts(this);
}

void MyApp::setSettings(AppSettings* settings) {
    m_settings = settings;
    if (!settings)
        return;
    settings->setParent(this);
    m_coupler.requestTimeoutMs = settings->replyTimeoutSeconds(m_coupler.requestTimeoutMs / 1000) * 1000;
}

void MyApp::showCentred() {
    setMinimumSize(windowWidth, windowHeight);
    resize(windowWidth, windowHeight);
    QList<QRect> screens;
    if (QScreen* primary = QGuiApplication::primaryScreen())
        screens << primary->availableGeometry();
    for (QScreen* screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens << screen->availableGeometry();
    if (!screens.isEmpty()) {
        const QRect saved = m_settings ? m_settings->windowGeometry() : QRect();
        const QRect frame =
            AppSettings::placeOnScreens(saved, screens, minimumSize(), QSize(windowWidth, windowHeight));
        resize(frame.size());
        move(frame.topLeft());
    }
    setWindowTitle(windowTitleFor(m_packageInfo));
    show();
}

void MyApp::rememberGeometry() {
    if (!m_settings)
        return;
    m_settings->setWindowGeometry(QRect(pos(), size()));
    m_settings->sync();
}

void MyApp::closeEvent(QCloseEvent* event) {
    if (m_mayClose || !IoReleases::anyHeld()) {
        rememberGeometry();
        QMainWindow::closeEvent(event);
        return;
    }
    // Closing now would end the event loop with the release unfinished and the outputs still
    // forced: release first, then close for real.
    event->ignore();
    if (isClosing())
        return;
    m_closing.emplace(closeAfterRelease());
}

QCoro::Task<void> MyApp::closeAfterRelease() {
    QPointer<MyApp> self(this);
    // Nothing new can be forced while the release runs.
    m_stack->setEnabled(false);
    showToast(this, translated("tarvek::MyApp", releasingText), theme::orange(), 5);
    // Bounded by the request deadline: a coupler that no longer answers does not hold the window.
    const int limitMs = m_coupler.requestTimeoutMs;
    QStringList notReleased;
    try {
        auto released = IoReleases::releaseEverything(limitMs);
        notReleased = co_await released;
    } catch (const std::exception& e) {
        notReleased << errorText(e);
    }
    if (!self)
        co_return;
    if (!notReleased.isEmpty()) {
        diagLog(QStringLiteral("Closing with forced outputs not released: ") +
                notReleased.join(QStringLiteral("; ")));
        auto* dialog = new QuestionDialog(
            translated("tarvek::MyApp", notReleasedTitle),
            tr("These outputs are still forced on the coupler. Check the machine before you leave "
               "it.\n\n") +
                notReleased.join(QStringLiteral("\n")),
            {Answer{tr("Close"), QStringLiteral("closeButton"), QDialog::Accepted, theme::red(), true}},
            this);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto answered = showModal(dialog);
        co_await answered;
        if (!self)
            co_return;
    }
    m_mayClose = true;
    close();
    m_mayClose = false;
    m_stack->setEnabled(true);
}

} // namespace tarvek
