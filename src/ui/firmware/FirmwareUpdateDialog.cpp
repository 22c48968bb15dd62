/*
 * Shows a running firmware transfer and holds the user in the dialog until it ends. The
 * FirmwareUpdateSession does the work: showing the dialog starts it, its changed and finished
 * signals lead to rebuild(), and the accessors pass its state on. Success calls onComplete and
 * accepts the dialog by itself; an error reveals the Close button, which rejects it and calls
 * onClose. The close and key handlers refuse to leave while the session has neither failed nor
 * finished.
 */
#include "ui/firmware/FirmwareUpdateDialog.h"

#include "firmware/FirmwareUpdateSession.h"
#include "ui/shell/Theme.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvek {

// The trailing underscores keep the parameters apart from the members of the same name. The
// lambdas below capture this and so reach the stored callbacks, not the moved-from parameters.
FirmwareUpdateDialog::FirmwareUpdateDialog(Tarvek& coupler, QByteArray firmware,
                                           std::function<void()> onComplete_, std::function<void()> onClose_,
                                           QWidget* parent)
    : QDialog(parent), onComplete(std::move(onComplete_)), onClose(std::move(onClose_)) {
    setObjectName(QStringLiteral("FirmwareUpdateDialog"));
    setWindowTitle(tr("Update Firmware"));
    setModal(true);
    setStyleSheet(QStringLiteral("QDialog#FirmwareUpdateDialog { background: white; }"));
    m_session = new FirmwareUpdateSession(coupler, std::move(firmware), this);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 18, 24, 18);
    auto* title = new QLabel(tr("Update Firmware"), this);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 20px; color: #1d2630;"));
    col->addWidget(title);

    auto* content = new QWidget(this);
    content->setFixedSize(400, 200);
    auto* v = new QVBoxLayout(content);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    v->addStretch(1);
    message = new QLabel(content);
    message->setObjectName(QStringLiteral("statusMessage"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    QFont f = message->font();
    f.setPointSize(16);
    message->setFont(f);
    v->addWidget(message);
    bar = new QProgressBar(content);
    bar->setObjectName(QStringLiteral("progressBar"));
    // A thousand steps let the bar move in tenths of a percent; rebuild() scales the progress to
    // match.
    bar->setRange(0, 1000);
    bar->setTextVisible(false);
    bar->setFixedHeight(8);
    bar->setStyleSheet(
        QStringLiteral("QProgressBar { background: #e0e0e0; border: none; border-radius: 4px; }"
                       "QProgressBar::chunk { background: %1; border-radius: 4px; }")
            .arg(theme::css(theme::primary())));
    v->addWidget(bar);
    icon = new QLabel(content);
    icon->setObjectName(QStringLiteral("stateIcon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedHeight(56);
    v->addWidget(icon);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    closeButton = new QPushButton(tr("Close"), content);
    closeButton->setObjectName(QStringLiteral("closeButton"));
    closeButton->setStyleSheet(theme::dialogButtonStyle(theme::primary(), true));
    buttons->addWidget(closeButton);
    buttons->addStretch(1);
    v->addLayout(buttons);
    v->addStretch(1);
    col->addWidget(content, 0, Qt::AlignCenter);

    connect(m_session, &FirmwareUpdateSession::changed, this, &FirmwareUpdateDialog::rebuild);
    // Success closes the dialog without a click. The completed flag keeps a repeated finished
    // signal from calling onComplete twice, and the callback runs before accept(), while the
    // dialog is still open. After an error the dialog stays, so that the message can be read.
    connect(m_session, &FirmwareUpdateSession::finished, this, [this] {
        rebuild();
        if (m_session->isSuccess() && !completed) {
            completed = true;
            if (onComplete)
                onComplete();
            accept();
        }
    });
    connect(closeButton, &QPushButton::clicked, this, [this] {
        m_session->close();
        // Copied because reject() can lead to the dialog's deletion, and the callback must outlast
        // that. It runs last, so the caller finds the dialog already closed.
        auto cb = onClose;
        reject();
        if (cb)
            cb();
    });
    // Sets the first view, with the bar shown and icon and Close hidden, before the session has
    // sent any signal.
    rebuild();
}

// Closes the session when the dialog is destroyed without use of the Close button. The session is
// a child object and still exists at this point.
FirmwareUpdateDialog::~FirmwareUpdateDialog() {
    if (m_session)
        m_session->close();
}

QString FirmwareUpdateDialog::statusMessage() const {
    return m_session->statusMessage();
}
double FirmwareUpdateDialog::progress() const {
    return m_session->progress();
}
bool FirmwareUpdateDialog::isSuccess() const {
    return m_session->isSuccess();
}
bool FirmwareUpdateDialog::hasError() const {
    return m_session->hasError();
}

// The transfer starts with the first display, not in the constructor, so a dialog that is built
// but not shown sends nothing. Hiding and showing it again brings further calls here.
void FirmwareUpdateDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    m_session->start(); // once; later calls do nothing
}

void FirmwareUpdateDialog::closeEvent(QCloseEvent* event) {
    // While pages are being sent the dialog stays: the process cannot be interrupted.
    if (!m_session->hasError() && !m_session->isFinished()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// QDialog turns Escape into reject(), so the key needs the same condition as closeEvent(). Other
// keys pass through.
void FirmwareUpdateDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && !m_session->hasError() && !m_session->isFinished())
        return;
    QDialog::keyPressEvent(event);
}

// Shows exactly one of bar and icon: the bar while there is neither success nor error, the icon
// afterwards. Close belongs to the error state alone, as success closes the dialog itself.
void FirmwareUpdateDialog::rebuild() {
    message->setText(m_session->statusMessage());
    const bool success = m_session->isSuccess();
    const bool error = m_session->hasError();
    bar->setVisible(!success && !error);
    // A progress of 0.425 becomes 425 of 1000; the conversion drops any remaining fraction.
    bar->setValue(int(m_session->progress() * 1000));
    closeButton->setVisible(error);
    icon->setVisible(success || error);
    if (success)
        icon->setText(QStringLiteral("<span style='color:%1; font-size:44px;'>\u2714</span>")
                          .arg(theme::css(theme::green())));
    else if (error)
        icon->setText(QStringLiteral("<span style='color:%1; font-size:44px;'>\u26A0</span>")
                          .arg(theme::css(theme::red())));
}

} // namespace tarvek
