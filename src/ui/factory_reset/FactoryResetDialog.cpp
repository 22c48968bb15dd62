/*
 * Asks for confirmation of a factory reset and then shows its progress. openFactoryReset() runs
 * both dialogs in turn: FactoryResetDialog only gives an answer, and on accept FactoryResetDialog2
 * creates and starts a FactoryResetProcedure. Each stateChanged signal leads to render(), which
 * derives the whole view from the procedure's state, and onAction() reads the same state to decide
 * what a click means. The progress dialog disposes of the procedure once, in done() or, failing
 * that, in the destructor.
 */
#include "ui/factory_reset/FactoryResetDialog.h"

#include "common/DeviceTexts.h"
#include "coupler/Tarvek.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/Language.h"
#include "ui/shell/PageStack.h"
#include "ui/shell/Theme.h"
#include "ui/shell/WindowSeams.h"
#include "ui/widgets/BlinkLedButton.h"
#include "ui/widgets/Icons.h"
#include "ui/widgets/Spinner.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvek {

namespace {
// The role="text" selectors match the dynamic property set by textButton(), so the two must be
// changed together.
QString dialogStyle() {
    return QStringLiteral(
        "QDialog { background: white; border: 1px solid #aab4c2; }"
        "QLabel { color: #1d2530; }"
        "QPushButton[role=\"text\"] { border: none; background: transparent; font-size: 15px;"
        " padding: 8px 14px; border-radius: 6px; }"
        "QPushButton[role=\"text\"]:hover { background: #eef2f7; }");
}

QLabel* titleLabel(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(QStringLiteral("dialogTitle"));
    l->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 600;"));
    return l;
}

// The role is set before the button is first shown, so the dialog's attribute selector applies
// when the style is resolved. The weight rule comes after the theme's own rules and so wins over
// an equally specific one: 700 for bold, 500 otherwise.
QPushButton* textButton(const QString& text, const QColor& color, bool bold, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setProperty("role", "text");
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(theme::dialogButtonStyle(color, false) +
                     QStringLiteral("QPushButton { font-weight: %1; }").arg(bold ? 700 : 500));
    return b;
}
} // namespace

QString FactoryResetDialog::versionText(const DeviceInfo& d) {
    return devicetexts::dialogText(d.verMajor, d.verMinor, d.verPatch, d.suffixText());
}

// The device is moved into m_device, so the body reads the member: the parameter is left
// moved-from. The dialog resets nothing itself; Cancel and Proceed only set the result that
// openFactoryReset() waits for.
FactoryResetDialog::FactoryResetDialog(int entryNumber, DeviceInfo device, QWidget* parent)
    : QDialog(parent), m_entryNumber(entryNumber), m_device(std::move(device)) {
    setObjectName(QStringLiteral("factoryResetDialog"));
    setWindowTitle(tr("Factory Reset"));
    setStyleSheet(dialogStyle());
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->addWidget(titleLabel(tr("Factory Reset"), this));

    auto* content = new QWidget(this);
    content->setFixedSize(450, 235);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 8, 0, 0);
    col->setSpacing(6);
    auto* question = new QLabel(tr("Are you sure you want to factory reset the device?"), content);
    question->setObjectName(QStringLiteral("question"));
    question->setWordWrap(true);
    question->setAlignment(Qt::AlignCenter);
    question->setStyleSheet(QStringLiteral("font-size: 22px;"));
    col->addWidget(question);
    col->addSpacing(6);
    // Adds one line of device data under an object name of its own. Captures by reference, which
    // is fine because it is only called inside this constructor.
    auto fact = [&](const QString& name, const QString& text) {
        auto* l = new QLabel(text, content);
        l->setObjectName(name);
        l->setStyleSheet(QStringLiteral("font-size: 15px;"));
        col->addWidget(l);
    };
    fact(QStringLiteral("ipText"), tr("IP: ") + m_device.ip);
    fact(QStringLiteral("aliasText"), tr("Alias: ") + m_device.aliasText());
    fact(QStringLiteral("versionText"), tr("Version: ") + versionText(m_device));
    col->addStretch();
    auto* identify = new BlinkLedButton(m_device.mac, tr("Identify TARVEK"), 1.4, content);
    col->addWidget(identify, 0, Qt::AlignHCenter);
    outer->addWidget(content);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* cancel = textButton(tr("Cancel"), theme::primary(), false, this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* proceed = textButton(tr("Proceed"), theme::red(), true, this);
    proceed->setObjectName(QStringLiteral("proceedButton"));
    buttons->addWidget(cancel);
    buttons->addWidget(proceed);
    outer->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(proceed, &QPushButton::clicked, this, &QDialog::accept);
}

// The coupler is kept as a reference and must outlive the dialog, since onAction() uses it at the
// end.
FactoryResetDialog2::FactoryResetDialog2(Tarvek& coupler, int entryNumber, DeviceInfo device, QWidget* parent)
    : QDialog(parent), m_coupler(coupler) {
    setObjectName(QStringLiteral("factoryResetDialog2"));
    setWindowTitle(tr("Factory Reset"));
    setStyleSheet(dialogStyle());
    setMinimumWidth(480);
    // Copied before the device is moved into the procedure; the identify button below still needs
    // the address.
    const QByteArray mac = device.mac;
    // The waits are the window's (WindowSeams::timings.factoryReset).
    m_procedure = new FactoryResetProcedure(entryNumber, std::move(device),
                                            WindowSeams::timingsFor(parent).factoryReset, this);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(14);
    outer->addWidget(titleLabel(tr("Factory Reset"), this));

    auto* body = new QHBoxLayout;
    body->setSpacing(16);
    m_spinner = new Spinner(36, this);
    m_warning = new QLabel(this);
    m_warning->setObjectName(QStringLiteral("warningIcon"));
    m_warning->setPixmap(iconPixmap(IconKind::warning, theme::orange(), 40));
    body->addWidget(m_spinner, 0, Qt::AlignTop);
    body->addWidget(m_warning, 0, Qt::AlignTop);
    m_message = new QLabel(this);
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setWordWrap(true);
    m_message->setMinimumHeight(44);
    m_message->setStyleSheet(QStringLiteral("font-size: 16px;"));
    body->addWidget(m_message, 1);
    outer->addLayout(body);

    m_identify = new BlinkLedButton(mac, tr("Identify TARVEK"), 1.2, this);
    outer->addWidget(m_identify, 0, Qt::AlignHCenter);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    // Starts without text; render() sets label, colour and visibility for the current state.
    m_action = textButton(QString(), theme::orange(), true, this);
    m_action->setObjectName(QStringLiteral("actionButton"));
    buttons->addWidget(m_action);
    outer->addLayout(buttons);
    connect(m_action, &QPushButton::clicked, this, &FactoryResetDialog2::onAction);

    // Connect and render first, start last: this way the first view is complete and a state change
    // made during start() already reaches render().
    connect(m_procedure, &FactoryResetProcedure::stateChanged, this, [this] { render(); });
    render();
    m_procedure->start();
}

// Covers destruction without done(), for instance when the parent window is deleted. The procedure
// is a child object, and children are deleted only after this body has run, so the pointer is
// still valid here.
FactoryResetDialog2::~FactoryResetDialog2() {
    if (!m_disposed && m_procedure)
        m_procedure->dispose();
}

FactoryResetState FactoryResetDialog2::state() const {
    return m_procedure->state();
}
QString FactoryResetDialog2::message() const {
    return m_procedure->message();
}

// Sets every state-dependent widget anew on each call, so it doesn't matter which state came
// before.
void FactoryResetDialog2::render() {
    const FactoryResetState s = m_procedure->state();
    // The procedure's messages in the window's language (an error keeps its English detail).
    const QString shown = m_procedure->message();
    // An error message is the prefix followed by detail. Only the prefix can be looked up as a
    // fixed string, so it is translated alone and the rest is appended unchanged; other messages
    // are looked up whole.
    const QString& prefix = FactoryResetProcedure::messageErrorPrefix;
    // The translation context is the procedure's class, not this dialog, because the messages
    // originate there. Renaming that class without changing this string would make the lookups
    // miss.
    const char* const context = "tarvek::FactoryResetProcedure";
    m_message->setText(shown.startsWith(prefix) ? translated(context, prefix) + shown.mid(prefix.size())
                                                : translated(context, shown));
    const bool busy = s == FactoryResetState::initial || s == FactoryResetState::waitingForResponse ||
                      s == FactoryResetState::criticalSection;
    m_spinner->setVisible(busy);
    m_warning->setVisible(s == FactoryResetState::failed);
    m_identify->setVisible(s == FactoryResetState::waitingForResponse);
    QString text;
    QColor color;
    switch (s) {
    case FactoryResetState::initial:
    case FactoryResetState::waitingForResponse:
        text = tr("Cancel");
        color = theme::orange();
        break;
    // The text stays empty here, which hides the button below: in the critical section there is
    // nothing to cancel. The invalid colour then passed to the style sheet goes with a hidden
    // button.
    case FactoryResetState::criticalSection:
        break;
    case FactoryResetState::completed:
        text = tr("Close");
        color = theme::green();
        break;
    case FactoryResetState::failed:
        text = tr("Done");
        color = theme::red();
        break;
    }
    m_action->setVisible(!text.isEmpty());
    m_action->setText(text);
    m_action->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(theme::css(color)));
    // Spinner, icon and buttons come and go and messages differ in length, so the dialog is fitted
    // to its content again.
    adjustSize();
}

// One button with two meanings. Before the critical section it cancels, and reject() goes through
// done(), which disposes of the procedure. After completion or failure it leaves the dialog and
// the station; a click in the critical section does nothing.
void FactoryResetDialog2::onAction() {
    const FactoryResetState s = m_procedure->state();
    if (s == FactoryResetState::initial || s == FactoryResetState::waitingForResponse) {
        reject();
        return;
    }
    if (s != FactoryResetState::completed && s != FactoryResetState::failed)
        return;
    // "Close" / "Done": forget the station and start again from a fresh home page.
    Tarvek& coupler = m_coupler;
    coupler.slots.clear();
    if (coupler.isConnected)
        coupler.disconnect();
    // Looked up before accept() closes the dialog. The pages are reset only afterwards, through
    // this local, so the new home page doesn't appear beneath an open dialog.
    PageStack* stack = PageStack::of(parentWidget() ? parentWidget() : this);
    accept();
    if (stack)
        stack->resetToHome();
}

// accept() and reject() both end here, so this one override covers every result. The flag is set
// before dispose(), so a nested call or the later destructor doesn't dispose a second time.
void FactoryResetDialog2::done(int result) {
    if (!m_disposed) {
        m_disposed = true;
        m_procedure->dispose();
    }
    QDialog::done(result);
}

// Runs across two waits, during which windows may go away. The coupler is held by reference and
// must live until the task completes, whereas the device is held by value: copied for the
// confirmation, then moved into the progress dialog.
QCoro::Task<void> openFactoryReset(QWidget* context, Tarvek& coupler, int entryNumber, DeviceInfo device) {
    // Guarded because the window may be destroyed while the confirmation is open; context itself
    // is not touched after this line.
    QPointer<QWidget> parent(context ? context->window() : nullptr);
    auto* confirm = new FactoryResetDialog(entryNumber, device, parent);
    confirm->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<int> confirming = showModal(confirm);
    const int answer = co_await std::move(confirming);
    if (answer != QDialog::Accepted)
        co_return;
    // If the window has gone, the first top-level widget with a PageStack takes its place, so that
    // the progress dialog can still find the stack to reset. If there is none, the dialog opens
    // without a parent.
    QWidget* owner = parent ? parent.data() : nullptr;
    if (!owner)
        for (QWidget* top : QApplication::topLevelWidgets())
            if (PageStack::of(top)) {
                owner = top;
                break;
            }
    auto* progress = new FactoryResetDialog2(coupler, entryNumber, std::move(device), owner);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<int> waiting = showModal(progress);
    co_await std::move(waiting);
}

} // namespace tarvek
