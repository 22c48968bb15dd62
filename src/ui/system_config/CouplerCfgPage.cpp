/*
 * Lets the user edit the coupler's system settings and sends them to the device. The constructor
 * builds the form, fills it from the coupler and only then attaches the listeners that set the
 * unsaved-changes flag. Saving runs as a coroutine: it validates the fields, sends the form and,
 * if the network settings changed, drops the connection, waits for the restart and returns home.
 * The back arrow and Escape go through a confirmation while changes are unsaved. Since the page
 * can be destroyed during any wait, the coroutines hold it by QPointer and test it after resuming.
 */
#include "ui/system_config/CouplerCfgPage.h"

#include "common/Errors.h"
#include "common/Log.h"
#include "coupler/CouplerCfgValidators.h"
#include "coupler/CouplerTexts.h"
#include "coupler/SystemConfigForm.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/Language.h"
#include "ui/shell/OwnedTask.h"
#include "ui/shell/PageBar.h"
#include "ui/shell/PageStack.h"
#include "ui/shell/Theme.h"
#include "ui/system_config/FormParts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <QCoro/QCoroTimer>

#include <chrono>

namespace tarvek {

using namespace couplercfg;

namespace {
// Room under the form box for the snack bar (two lines of text and its progress bar).
constexpr int snackRoom = 96;

// Border plus padding adds up to 9 px vertically and 11 px horizontally in both states (1+8 and
// 1+10, or 2+7 and 2+9), so the text does not jump when the field gains focus.
const char* const fieldStyle =
    "QLineEdit { border: 1px solid #9e9e9e; border-radius: 4px; padding: 8px 10px; font-size: 15px; "
    "background: white; }"
    "QLineEdit:focus { border: 2px solid #1f5fbf; padding: 7px 9px; }"
    "QLineEdit:disabled { color: #9e9e9e; background: #f4f4f4; border-color: #d6d6d6; }";

QLabel* caption(const QString& text, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setStyleSheet(QStringLiteral("color: #455a64; font-size: 13px; font-weight: 600;"));
    return l;
}

// Plain pointers to the parts the page needs later; the parent widget owns them.
struct FieldParts {
    QLineEdit* edit;
    QLabel* icon;
    QLabel* error;
};

// Caption, outlined field with its information icon on the right, and the message line below.
FieldParts addField(QVBoxLayout* form, QWidget* parent, const QString& label, const QString& objectName,
                    const QString& tooltip, const QString& suffix = QString()) {
    form->addWidget(caption(label, parent));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setAccessibleName(label);
    edit->setStyleSheet(QString::fromLatin1(fieldStyle));
    row->addWidget(edit, 1);
    if (!suffix.isEmpty()) {
        auto* s = new QLabel(suffix, parent);
        s->setStyleSheet(QStringLiteral("color: #455a64; font-size: 14px;"));
        row->addWidget(s);
    }
    auto* icon = formparts::makeInfoIcon(tooltip, parent);
    row->addWidget(icon);
    form->addLayout(row);
    auto* error = formparts::makeErrorLine(parent);
    // The message line's name derives from the field's: ipField gets ipFieldError.
    error->setObjectName(objectName + QStringLiteral("Error"));
    form->addWidget(error);
    form->addSpacing(6);
    return {edit, icon, error};
}

// Only marked for translation here, because this constant is built during static initialisation,
// before a translator can be installed. The page translates it where it is used.
const QString addressTooltip = QStringLiteral(
    QT_TRANSLATE_NOOP("tarvek::CouplerCfgPage", "Format: xxx.xxx.xxx.xxx (0-255 per segment)"));

} // namespace

// The order of the steps matters: widgets first, then their values, then the change listeners. A
// dhcp value other than 1 counts as DHCP off.
CouplerCfgPage::CouplerCfgPage(Tarvek& coupler_, std::function<void()> onSaved_, QWidget* parent)
    : QWidget(parent), coupler(coupler_), onSaved(std::move(onSaved_)),
      _selectedLinkDownBehavior(coupler_.linkDownBehavior), _dhcpEnabled(coupler_.dhcp == 1) {
    setObjectName(QStringLiteral("CouplerCfgPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("QWidget#CouplerCfgPage { background: %1; }").arg(theme::css(theme::surface())) +
        formparts::tooltipStyle());

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    QWidget* bar = makePageBar(this, tr("System Configuration"));
    if (auto* back = bar->findChild<QToolButton*>(QStringLiteral("backButton"))) {
        // Leaving by the back arrow goes through the unsaved-changes guard.
        QObject::disconnect(back, &QToolButton::clicked, nullptr, nullptr);
        connect(back, &QToolButton::clicked, this,
                [this] { runOwned(this, leave(), QStringLiteral("Back failed")); });
    }
    outer->addWidget(bar);

    auto* body = new QVBoxLayout;
    // The bottom margin is the snack bar's place: a notice never covers the form or its buttons.
    body->setContentsMargins(300, 20, 300, snackRoom);
    outer->addLayout(body, 1);

    auto* box = new QFrame(this);
    box->setObjectName(QStringLiteral("formBox"));
    box->setStyleSheet(QStringLiteral(
        "QFrame#formBox { background: white; border: 2px solid black; border-radius: 10px; }"));
    body->addWidget(box);
    auto* boxLayout = new QVBoxLayout(box);
    boxLayout->setContentsMargins(2, 2, 2, 2);

    auto* scroll = new QScrollArea(box);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Only the area and its viewport are see-through (a wider rule would also strip the scroll bar).
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    scroll->viewport()->setAutoFillBackground(false);
    boxLayout->addWidget(scroll);
    // Made without a parent because setWidget below hands its ownership to the scroll area.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("formContent"));
    content->setAttribute(Qt::WA_StyledBackground);
    content->setStyleSheet(QStringLiteral("QWidget#formContent { background: white; }"));
    scroll->setWidget(content);
    auto* form = new QVBoxLayout(content);
    form->setContentsMargins(32, 24, 32, 24);
    form->setSpacing(4);

    FieldParts alias = addField(form, content, tr("Device Alias"), QStringLiteral("aliasField"),
                                tr("Cannot contain spaces. Maximum length: 21 characters"));
    _aliasController = alias.edit;
    aliasError = alias.error;

    // DHCP
    auto* dhcpRow = new QHBoxLayout;
    dhcpBox = new QCheckBox(tr("Enable DHCP"), content);
    dhcpBox->setObjectName(QStringLiteral("dhcpCheckBox"));
    dhcpBox->setStyleSheet(QStringLiteral("QCheckBox { font-size: 15px; }"));
    // Set before toggled is connected further down: onDhcpToggled reads and writes the address
    // fields, which do not exist yet.
    dhcpBox->setChecked(_dhcpEnabled);
    dhcpRow->addWidget(dhcpBox);
    dhcpRow->addWidget(formparts::makeInfoIcon(
        tr("When enabled, IP configuration will be automatically obtained from a DHCP server"), content));
    dhcpRow->addStretch(1);
    form->addLayout(dhcpRow);
    form->addSpacing(10);

    FieldParts ipF = addField(form, content, tr("IP Address"), QStringLiteral("ipField"),
                              translated("tarvek::CouplerCfgPage", addressTooltip));
    FieldParts subF = addField(form, content, tr("Subnet Mask"), QStringLiteral("subnetField"),
                               translated("tarvek::CouplerCfgPage", addressTooltip));
    FieldParts gwF = addField(form, content, tr("Gateway"), QStringLiteral("gatewayField"),
                              translated("tarvek::CouplerCfgPage", addressTooltip));
    _ipController = ipF.edit;
    _subnetController = subF.edit;
    _gatewayController = gwF.edit;
    ipError = ipF.error;
    subnetError = subF.error;
    gatewayError = gwF.error;
    // Kept so that updateAddressEnabling can grey the icons together with their fields.
    addressInfoIcons = {ipF.icon, subF.icon, gwF.icon};

    FieldParts ka = addField(
        form, content, tr("TCP Keepalive Interval"), QStringLiteral("keepaliveField"),
        tr("Time after which an inactive TCP connection will be sent a keepalive packet(s) every second.\n\n"
           "\u2022 0: Keepalive disabled (connections remain open indefinitely)\n"
           "\u2022 1-36000: Keepalive timeout in seconds\n\n"
           "Device disconnects if keepalive fails 3 times (3 seconds). Can be reconnected immediately."),
        tr("seconds"));
    _keepaliveController = ka.edit;
    _keepaliveController->setInputMethodHints(Qt::ImhDigitsOnly);
    keepaliveError = ka.error;
    auto* hint = new QLabel(tr("Set to 0 to disable keepalive"), content);
    hint->setStyleSheet(QStringLiteral("color: #707884; font-style: italic; font-size: 13px;"));
    // The hint sits right under the field, before its message line.
    form->insertWidget(form->indexOf(keepaliveError), hint);
    form->addSpacing(12);

    // Watchdog behaviour
    auto* wdRow = new QHBoxLayout;
    auto* wdTitle = new QLabel(tr("Watchdog (Modbus Inactivity) Timeout Behavior"), content);
    wdTitle->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 20px; color: #1d2630;"));
    wdRow->addWidget(wdTitle);
    wdRow->addWidget(
        formparts::makeInfoIcon(tr("Determines output behavior on watchdog timeout:\n"
                                   "\u2022 Set/reset: Write 100-65535ms to Modbus holding register 200\n"
                                   "\u2022 Disable: Set to 0 (default)\n"
                                   "\u2022 Triggers: When countdown reaches 0 with no modbus communication"),
                                content));
    wdRow->addStretch(1);
    form->addLayout(wdRow);
    form->addSpacing(6);

    const std::vector<couplertexts::LinkDownChoice>& choices = couplertexts::linkDownChoices();
    auto* group = new QButtonGroup(this);
    // At most three choices become buttons, however long the table is. The same i is the button's
    // id in the group and its index in radios.
    for (int i = 0; i < int(choices.size()) && i < 3; ++i) {
        auto* r = new QRadioButton(translated("couplertexts", choices[i].title), content);
        r->setObjectName(choices[i].name + QStringLiteral("Radio"));
        r->setStyleSheet(
            QStringLiteral("QRadioButton { font-weight: bold; font-size: 16px; color: #1d2630; }"));
        // Checked before the handler is connected, so the initial choice is not a change. If no
        // choice matches the coupler's value, no button is checked and a save sends that value
        // back as it was.
        r->setChecked(choices[i].value == _selectedLinkDownBehavior);
        group->addButton(r, i);
        radios[i] = r;
        form->addWidget(r);
        auto* sub = new QLabel(translated("couplertexts", choices[i].subtitle), content);
        sub->setStyleSheet(QStringLiteral("color: #5f6b77; font-size: 14px; margin-left: 26px;"));
        form->addWidget(sub);
        form->addSpacing(6);
        const LinkDownBehavior value = choices[i].value;
        // Switching buttons fires toggled twice, off for the old one and on for the new one; only
        // the second carries the new value.
        connect(r, &QRadioButton::toggled, this, [this, value](bool on) {
            if (!on)
                return;
            _selectedLinkDownBehavior = value;
            _onFieldChanged();
        });
    }

    form->addSpacing(8);
    auto* version = new QLabel(tr("Version: ") + couplertexts::systemVersionText(coupler), content);
    version->setObjectName(QStringLiteral("versionLabel"));
    version->setStyleSheet(QStringLiteral("color: #455a64; font-size: 14px;"));
    form->addWidget(version);
    form->addSpacing(12);

    // Save and Cancel stay in view under the scrolling form, where messages under the fields
    // cannot move them.
    auto* footer = new QWidget(box);
    footer->setObjectName(QStringLiteral("formFooter"));
    auto* footerCol = new QVBoxLayout(footer);
    footerCol->setContentsMargins(32, 8, 32, 16);
    footerCol->setSpacing(8);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(10);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), footer);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* saveButton = new QPushButton(tr("Save"), footer);
    saveButton->setObjectName(QStringLiteral("saveButton"));
    const QString btn = QStringLiteral(
        "QPushButton { min-width: 96px; padding: 8px 18px; font-size: 15px; border-radius: 4px; }");
    cancel->setStyleSheet(
        btn + QStringLiteral("QPushButton { border: 1px solid %1; color: %1; background: white; }")
                  .arg(theme::css(theme::primary())));
    saveButton->setStyleSheet(btn +
                              QStringLiteral("QPushButton { border: none; color: white; background: %1; }"
                                             "QPushButton:hover { background: %2; }")
                                  .arg(theme::css(theme::primary()), theme::css(theme::primaryDark())));
    buttons->addWidget(cancel);
    buttons->addWidget(saveButton);
    // This is decided once, while the page is built. runSave tests offlineWork again, because save
    // can also be called without the button.
    if (offlineWork()) {
        // Offline work has no device to send to: the coupler object only holds what an earlier
        // device reported, and a save would reach that device.
        auto* note = new QLabel(translated("tarvek::CouplerCfgPage", offlineSaveText), footer);
        note->setObjectName(QStringLiteral("offlineNote"));
        note->setWordWrap(true);
        note->setStyleSheet(QStringLiteral("color: %1; font-size: 14px;").arg(theme::css(theme::red())));
        footerCol->addWidget(note);
        saveButton->setEnabled(false);
        saveButton->setToolTip(translated("tarvek::CouplerCfgPage", offlineSaveText));
        saveButton->setStyleSheet(
            btn + QStringLiteral("QPushButton { border: none; color: white; background: #9aa4b1; }"));
    }
    footerCol->addLayout(buttons);
    boxLayout->addWidget(footer);
    // Takes up the spare height below the last row, so the fields stay together at the top of a
    // tall page.
    form->addStretch(1);

    // Fill the fields before the listeners are attached: filling is not a change.
    const couplercfg::SystemForm opened = couplercfg::SystemForm::from(coupler);
    _aliasController->setText(opened.alias);
    _ipController->setText(opened.ip);
    _subnetController->setText(opened.subnet);
    _gatewayController->setText(opened.gateway);
    _keepaliveController->setText(opened.keepalive);
    // Must come after the address fields, their icons and their message lines are stored, since it
    // goes through all of them.
    updateAddressEnabling();
    _setupChangeListeners();

    connect(dhcpBox, &QCheckBox::toggled, this, &CouplerCfgPage::onDhcpToggled);
    // Cancel closes at once without asking, even with unsaved changes; only leave shows the
    // confirmation.
    connect(cancel, &QPushButton::clicked, this, [this] {
        Q_EMIT closeRequested();
        popPage(this);
    });
    connect(saveButton, &QPushButton::clicked, this, [this] {
        runOwned(this, runSave(QPointer<CouplerCfgPage>(this)), QStringLiteral("Save failed"));
    });
}

// The fields are child widgets, which ~QWidget deletes after this class's own members are gone. A
// listener running at that point would write to a page that is already partly destroyed.
CouplerCfgPage::~CouplerCfgPage() {
    // Detach the listeners first: the fields' destruction must not count as a change.
    for (QLineEdit* e :
         {_aliasController, _ipController, _subnetController, _gatewayController, _keepaliveController})
        if (e)
            e->disconnect(this);
}

void CouplerCfgPage::_setupChangeListeners() {
    for (QLineEdit* e :
         {_aliasController, _ipController, _subnetController, _gatewayController, _keepaliveController})
        connect(e, &QLineEdit::textChanged, this, [this] { _onFieldChanged(); });
}

// The flag only records that something was touched. Typing a character and deleting it again still
// leaves the page marked as changed, because no comparison with the opened values is made.
void CouplerCfgPage::_onFieldChanged() {
    if (!_hasUnsavedChanges)
        _hasUnsavedChanges = true;
}

void CouplerCfgPage::_markAsSaved() {
    _hasUnsavedChanges = false;
}

// Switching DHCP off may replace all three addresses, depending on the IP text in the field at
// that moment; without a suggestion the fields stay as they are. Switching it on never alters the
// texts.
void CouplerCfgPage::onDhcpToggled(bool on) {
    _dhcpEnabled = on;
    if (const auto defaults = on ? std::nullopt : couplertexts::addressAfterDhcpOff(_ipController->text())) {
        _ipController->setText(defaults->ip);
        _subnetController->setText(defaults->subnet);
        _gatewayController->setText(defaults->gateway);
    }
    updateAddressEnabling();
    _onFieldChanged();
}

// Brings fields, icons and message lines in step with _dhcpEnabled, so it has to be called after
// each change of that flag.
void CouplerCfgPage::updateAddressEnabling() {
    for (QLineEdit* e : {_ipController, _subnetController, _gatewayController})
        e->setEnabled(!_dhcpEnabled);
    for (QLabel* icon : addressInfoIcons)
        formparts::setInfoIconColor(icon, _dhcpEnabled ? theme::grey() : theme::primary());
    if (_dhcpEnabled) {
        // Skipped checks: clear what an earlier save reported.
        formparts::setErrorText(ipError, {});
        formparts::setErrorText(subnetError, {});
        formparts::setErrorText(gatewayError, {});
    }
}

// Copies the raw field texts without parsing them; validateForm and runSave both work from such a
// snapshot, so what is checked is what is sent.
couplercfg::SystemForm CouplerCfgPage::currentForm() const {
    couplercfg::SystemForm form;
    form.alias = _aliasController->text();
    form.ip = _ipController->text();
    form.subnet = _subnetController->text();
    form.gateway = _gatewayController->text();
    form.keepalive = _keepaliveController->text();
    form.dhcpEnabled = _dhcpEnabled;
    form.linkDown = _selectedLinkDownBehavior;
    return form;
}

// Rewrites all five message lines on each call, so a corrected field loses its old message. The
// two arrays must list the fields in the same order. If only the IP is wrong, ok turns false at i
// = 1, but the remaining lines are still updated.
bool CouplerCfgPage::validateForm() {
    const couplercfg::SystemFormCheck check = couplercfg::validate(currentForm());
    const QString messages[5] = {check.alias, check.ip, check.subnet, check.gateway, check.keepalive};
    QLabel* lines[5] = {aliasError, ipError, subnetError, gatewayError, keepaliveError};
    bool ok = true;
    for (int i = 0; i < 5; ++i) {
        formparts::setErrorText(lines[i], messages[i]);
        ok = ok && messages[i].isEmpty();
    }
    return ok;
}

// Gives true only when the user chose to discard the changes.
QCoro::Task<bool> CouplerCfgPage::_showUnsavedChangesDialog() {
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("unsavedChangesDialog"));
    dialog->setWindowTitle(tr("Unsaved Changes"));
    dialog->setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    auto* v = new QVBoxLayout(dialog);
    v->setContentsMargins(24, 20, 24, 16);
    auto* title = new QLabel(tr("Unsaved Changes"), dialog);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18px;"));
    v->addWidget(title);
    auto* text =
        new QLabel(tr("You have unsaved changes. Are you sure you want to leave without saving?"), dialog);
    text->setWordWrap(true);
    text->setStyleSheet(QStringLiteral("font-size: 14px;"));
    v->addWidget(text);
    v->addSpacing(12);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* stay = new QPushButton(tr("Cancel"), dialog);
    stay->setObjectName(QStringLiteral("stayButton"));
    auto* discard = new QPushButton(tr("Discard Changes"), dialog);
    discard->setObjectName(QStringLiteral("discardButton"));
    stay->setStyleSheet(theme::dialogButtonStyle(theme::primary(), false));
    discard->setStyleSheet(theme::dialogButtonStyle(theme::red(), true));
    row->addWidget(stay);
    row->addWidget(discard);
    v->addLayout(row);
    connect(stay, &QPushButton::clicked, dialog, &QDialog::reject);
    connect(discard, &QPushButton::clicked, dialog, &QDialog::accept);
    // Dismissing without a choice counts as stay.
    QPointer<QDialog> guard(dialog);
    QCoro::Task<int> shown = showModal(dialog);
    const int result = co_await std::move(shown);
    if (guard)
        guard->deleteLater();
    co_return result == QDialog::Accepted;
}

// True means the page may close: either nothing was changed, or the user agreed to lose the
// changes.
QCoro::Task<bool> CouplerCfgPage::_handlePop() {
    if (!_hasUnsavedChanges)
        co_return true;
    QCoro::Task<bool> asking = _showUnsavedChangesDialog();
    co_return co_await std::move(asking);
}

QCoro::Task<void> CouplerCfgPage::leave() {
    return runLeave(QPointer<CouplerCfgPage>(this));
}

// The QPointer is a by-value parameter, so it lives in the coroutine's own frame and stays
// readable even when the page has been deleted.
QCoro::Task<void> CouplerCfgPage::runLeave(QPointer<CouplerCfgPage> self) {
    if (!self)
        co_return;
    QCoro::Task<bool> asking = self->_handlePop();
    const bool mayClose = co_await std::move(asking);
    // The page may have gone while the question was open, so self is tested before it is used
    // again.
    if (!self || !mayClose)
        co_return;
    Q_EMIT self->closeRequested();
    popPage(self);
}

void CouplerCfgPage::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        // Returning without calling the base class keeps the key event accepted, so it does not
        // travel on to the parent widgets and trigger something there as well.
        runOwned(this, leave(), QStringLiteral("Back failed"));
        return;
    }
    QWidget::keyPressEvent(event);
}

// Reads the text from the bar on screen, so it is empty as soon as the bar is removed.
QString CouplerCfgPage::currentSnackText() const {
    if (!snack)
        return {};
    auto* l = snack->findChild<QLabel*>(QStringLiteral("snackText"));
    return l ? l->text() : QString();
}

QString CouplerCfgPage::currentSnackColor() const {
    return snack ? snackColor : QString();
}

// Deletion is deferred because this can run from a timer callback tied to the very bar being
// removed. Clearing the pointer at once makes the page count as having no bar, although the widget
// lives until the event loop deletes it.
void CouplerCfgPage::removeSnack() {
    if (snack)
        snack->deleteLater();
    snack = nullptr;
}

// Replaces any bar already showing. Without progress, ms is the time until the bar removes itself;
// with progress, ms is only the length of the animation, and the caller has to remove the bar.
void CouplerCfgPage::showSnack(const QString& text, const QColor& color, int ms, bool withProgress) {
    removeSnack();
    // Any colour other than the theme's red and orange is reported as green.
    snackColor = color == theme::red()      ? QStringLiteral("red")
                 : color == theme::orange() ? QStringLiteral("orange")
                                            : QStringLiteral("green");
    auto* s = new QFrame(this);
    s->setObjectName(QStringLiteral("snackBar"));
    s->setStyleSheet(
        QStringLiteral("QFrame#snackBar { background: %1; border-radius: 6px; }").arg(theme::css(color)));
    auto* v = new QVBoxLayout(s);
    v->setContentsMargins(18, 12, 18, 12);
    auto* label = new QLabel(text, s);
    label->setObjectName(QStringLiteral("snackText"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: white; font-size: 15px;"));
    v->addWidget(label);
    if (withProgress) {
        auto* bar = new QProgressBar(s);
        bar->setObjectName(QStringLiteral("snackProgress"));
        bar->setRange(0, 1000);
        bar->setValue(0);
        bar->setTextVisible(false);
        bar->setFixedHeight(4);
        bar->setStyleSheet(QStringLiteral("QProgressBar { background: rgba(255,255,255,70); border: none; }"
                                          "QProgressBar::chunk { background: white; }"));
        v->addWidget(bar);
        // The bar owns the animation, so removing the snack early ends it too. The value rises
        // linearly: with ms at 5000 it reaches 500 after 2500 ms.
        auto* anim = new QPropertyAnimation(bar, "value", bar);
        anim->setStartValue(0);
        anim->setEndValue(1000);
        anim->setDuration(ms);
        anim->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // 20 px stay free on each side, within the limits of 320 and 640: a page 500 wide gives 460,
    // one 1000 wide gives 640.
    const int w = std::min(640, width() - 40);
    s->setFixedWidth(std::max(320, w));
    s->adjustSize();
    // The height counted here is capped at 88, so the top never rises above the strip of 96
    // reserved under the form. On a page 800 high, a bar of 70 starts at 722 and one of 120 at
    // 704.
    s->move((width() - s->width()) / 2, height() - std::min(s->height(), snackRoom - 8) - 8);
    s->show();
    s->raise();
    snack = s;
    // Emitted after snack is set, so a listener can already read the new text and colour through
    // the getters.
    Q_EMIT noticeShown(text, snackColor);
    if (!withProgress) {
        QPointer<QFrame> guard(s);
        // A replaced bar can still exist for a moment after deleteLater, so its timer may yet
        // fire. Comparing with snack keeps it from removing the newer bar that took its place.
        QTimer::singleShot(ms, s, [this, guard] {
            if (guard && guard == snack)
                removeSnack();
        });
    }
}

QCoro::Task<void> CouplerCfgPage::save() {
    return runSave(QPointer<CouplerCfgPage>(this));
}

bool CouplerCfgPage::offlineWork() const {
    return coupler.context == ContextOptions::offlineMode;
}

// Every early return before the try block leaves the device untouched. The unsaved-changes flag is
// cleared only once saveSystemForm has finished without throwing.
QCoro::Task<void> CouplerCfgPage::runSave(QPointer<CouplerCfgPage> self) {
    if (!self)
        co_return;
    if (self->offlineWork()) {
        self->removeSnack();
        self->showSnack(translated("tarvek::CouplerCfgPage", offlineSaveText), theme::red(), 4000, false);
        co_return;
    }
    // validateForm has already written the messages under the fields, so no further notice is
    // needed.
    if (!self->validateForm())
        co_return;
    // Everything needed after the waits is fetched now, as self may be null by then. The coupler
    // is used even without the page, so it must outlive it.
    Tarvek& c = self->coupler;
    const couplercfg::SystemForm form = self->currentForm();
    const int waitMs = self->networkRestartWaitMs;
    const std::function<void()> onSaved = self->onSaved;

    try {
        QCoro::Task<bool> saving = couplercfg::saveSystemForm(c, form);
        const bool networkChanged = co_await std::move(saving);
        // Without a network change the connection stays up and the page stays open; onSaved and
        // returnHomeRequested belong to the restart path only.
        if (!networkChanged) {
            if (self) {
                self->_markAsSaved();
                self->showSnack(tr("Configuration saved successfully"), theme::green(), 2000, false);
            }
            co_return;
        }
        if (self) {
            self->_markAsSaved();
            self->showSnack(
                tr("Network configuration changed. The device will restart its network subsystem."),
                theme::orange(), waitMs, true);
        }
        // The device restarts its network side: the old connection is gone even if the page is.
        c.disconnect();
        // Done before the pause, so the coupler is already disconnected and holds no slots while
        // the device restarts.
        c.slots.clear();
        // Uses the same waitMs as the progress bar, so the bar fills up as the pause ends. The
        // event loop keeps running meanwhile, which is why the page can be closed during it.
        QCoro::Task<> pause = QCoro::sleepFor(std::chrono::milliseconds(waitMs));
        co_await std::move(pause);
        if (!self)
            co_return;
        self->removeSnack();
        // Calls the local copy taken before the first wait.
        if (onSaved)
            onSaved();
        Q_EMIT self->returnHomeRequested();
        // Index 1 is asked for only when the stack holds at least two pages.
        if (auto* stack = PageStack::of(self); stack && stack->depth() > 1)
            stack->popPage(stack->widget(1));
    } catch (const std::exception& e) {
        // Logged before self is tested, so a failure is recorded even when the page is gone. If
        // the save itself threw, the changes still count as unsaved and leaving will ask.
        diagLog(QStringLiteral("Error saving configuration: ") + errorText(e));
        if (self) {
            self->removeSnack();
            // Strips the marker so that "Exception: timeout" appears as "Error: timeout".
            self->showSnack(tr("Error: ") + errorText(e).remove(QStringLiteral("Exception: ")), theme::red(),
                            4000, false);
        }
    }
}

} // namespace tarvek
