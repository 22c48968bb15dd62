// The device selection screen's look-up and connect: the Identify / factory reset pair for a typed
// address, and connecting to a listed coupler or to an address typed by hand.

#include "ui/device_selection/InitialMenuOptionsPage.h"

#include "common/Errors.h"
#include "common/Ipv4.h"
#include "common/Log.h"
#include "coupler/ConnectSequence.h"
#include "coupler/Tarvek.h"
#include "ui/device_selection/DeviceText.h"
#include "ui/device_selection/LinkLocalDialog.h"
#include "ui/factory_reset/FactoryResetDialog.h"
#include "ui/shell/AppSettings.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/OwnedTask.h"
#include "ui/shell/SafetyBanner.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"
#include "ui/shell/WindowSeams.h"
#include "ui/widgets/BlinkLedButton.h"
#include "ui/widgets/Icons.h"
#include "ui/widgets/Spinner.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace tarvek {

// Called whenever the look-up state changes: a spinner while a look-up runs, otherwise the
// Identify and factory reset buttons, which act on _lookedUpDevice when it is set and start a
// look-up when it is empty.
void InitialMenuOptionsPage::rebuildLookupPair() {
    while (QLayoutItem* item = m_lookupLayout->takeAt(0)) {
        // The layout item doesn't own its widget, so both are disposed of. The widget's deletion
        // has to be deferred because a click on one of these buttons starts a look-up that
        // rebuilds the pair while that button's clicked signal is still being delivered.
        if (item->widget())
            discardWidget(item->widget());
        delete item;
    }
    // With only the spinner in place there is no button here to start a second look-up while one
    // is running.
    if (_isLookingUp) {
        auto* sp = new Spinner(26, m_lookupPair);
        sp->setObjectName(QStringLiteral("lookupSpinner"));
        m_lookupLayout->addWidget(sp);
        return;
    }
    auto* reset = new QToolButton(m_lookupPair);
    reset->setObjectName(QStringLiteral("lookupFactoryResetButton"));
    reset->setToolTip(tr("Factory Reset"));
    reset->setAccessibleName(tr("Factory reset the coupler at the address typed"));
    reset->setIconSize(QSize(26, 26));
    reset->setAutoRaise(true);
    reset->setCursor(Qt::PointingHandCursor);
    if (!_lookedUpDevice) {
        auto* identify = new QPushButton(tr("Identify"), m_lookupPair);
        identify->setObjectName(QStringLiteral("lookupIdentifyButton"));
        identify->setAccessibleDescription(
            tr("Looks up the coupler at the address typed and blinks its LED"));
        // Right-to-left layout puts the bulb to the right of the text.
        identify->setLayoutDirection(Qt::RightToLeft);
        identify->setIcon(icon(IconKind::bulb, theme::grey(), 28));
        identify->setIconSize(QSize(28, 28));
        identify->setCursor(Qt::PointingHandCursor);
        // The font size follows the text scale: 14 * 1.2 * 1.0 = 16.8 gives 17 px, and at scale
        // 1.5 it is 25.2, so 25 px. The size is fixed when the button is built, so a new scale
        // shows only after a rebuild.
        identify->setStyleSheet(
            QStringLiteral(
                "QPushButton { border: none; background: transparent; color: %1; font-size: %2px;"
                " padding: 4px 6px; } QPushButton:hover { background: rgba(0,0,0,18); border-radius: 6px; }")
                .arg(theme::css(theme::textMuted()))
                .arg(qRound(14 * 1.2 * m_textScale)));
        connect(identify, &QPushButton::clicked, this,
                [this] { runOwned(this, lookup(false), QStringLiteral("Identify failed")); });
        m_lookupLayout->addWidget(identify);
        reset->setIcon(icon(IconKind::warning, theme::grey(), 26));
        // No device is known yet, so the grey button looks the address up first and opens the
        // reset dialog only if a coupler is found.
        connect(reset, &QToolButton::clicked, this,
                [this] { runOwned(this, lookup(true), QStringLiteral("Factory Reset failed")); });
    } else {
        m_lookupLayout->addWidget(
            new BlinkLedButton(_lookedUpDevice->mac, tr("Identify"), 1.2 * m_textScale, m_lookupPair));
        reset->setIcon(icon(IconKind::warning, theme::red(), 26));
        // The device is read at the time of the click, not captured, and checked again because
        // runConnect can clear it.
        connect(reset, &QToolButton::clicked, this, [this] {
            if (_lookedUpDevice)
                openFactoryResetFor(0, *_lookedUpDevice);
        });
    }
    m_lookupLayout->addWidget(reset);
}

void InitialMenuOptionsPage::openFactoryResetFor(int entryNumber, const DeviceInfo& device) {
    runOwned(this, openFactoryReset(this, m_coupler, entryNumber, device),
             QStringLiteral("Factory Reset failed"));
}

QCoro::Task<void> InitialMenuOptionsPage::lookup(bool thenFactoryReset) {
    return runLookup(QPointer<InitialMenuOptionsPage>(this), thenFactoryReset);
}

// Static, with a QPointer in place of `this`, because the page may be destroyed while the
// coroutine is suspended. After the wait, self must be checked before any member is touched.
QCoro::Task<void> InitialMenuOptionsPage::runLookup(QPointer<InitialMenuOptionsPage> self,
                                                    bool thenFactoryReset) {
    if (!self)
        co_return;
    const std::optional<QString> typed = typedIpv4(self->_ipController->text());
    if (!typed) {
        showToast(self, tr("Invalid IP address format"), theme::red(), 2);
        co_return;
    }
    const QString address = *typed;
    // Set only once the address has parsed, so the early returns above can't leave the spinner
    // showing.
    self->_isLookingUp = true;
    self->rebuildLookupPair();
    std::optional<DeviceInfo> found;
    try {
        // The call is its own statement: no temporaries live inside the co_await expression.
        QCoro::Task<std::optional<DeviceInfo>> lookup =
            getDeviceInfoByIp(address, WindowSeams::timingsFor(self).discovery);
        found = co_await std::move(lookup);
    } catch (const std::exception& e) {
        // A failure is only logged; `found` stays empty, and the user gets the same "Could not
        // find device" message as when nothing answered.
        diagLog(QStringLiteral("Lookup failed: ") + errorText(e));
    }
    if (!self)
        co_return;
    // The field may have been edited during the wait. Putting the address back keeps the result
    // matched to the address on view; surrounding spaces alone don't cause a rewrite.
    if (self->_ipController->text().trimmed() != address)
        self->_ipController->setText(address);
    self->_lookedUpDevice = found;
    self->_isLookingUp = false;
    self->rebuildLookupPair();
    if (!found) {
        showToast(self, tr("Could not find device at ") + address, theme::red(), 2);
        co_return;
    }
    showToast(self, tr("Found device: ") + _extractAlias(*found), theme::green(), 2);
    if (thenFactoryReset)
        self->openFactoryResetFor(0, *found);
}

void InitialMenuOptionsPage::startConnect(std::optional<QString> ipAddress) {
    runOwned(this, connectTo(std::move(ipAddress)), QStringLiteral("Connect failed"));
}

QCoro::Task<void> InitialMenuOptionsPage::connectTo(std::optional<QString> ipAddress) {
    return runConnect(QPointer<InitialMenuOptionsPage>(this), std::move(ipAddress));
}

// Validates the address, runs the connect sequence, then calls onConnected and offers the
// write-back. An address passed in comes from a card; without one the text field is read.
QCoro::Task<void> InitialMenuOptionsPage::runConnect(QPointer<InitialMenuOptionsPage> self,
                                                     std::optional<QString> ipAddress) {
    if (!self)
        co_return;
    const std::optional<QString> typed = typedIpv4(ipAddress ? *ipAddress : self->_ipController->text());
    // A card's address replaces the typed one, so an earlier look-up no longer applies. Clearing
    // it also means that no MAC is passed on below for a card.
    if (ipAddress) {
        self->_ipController->setText(*ipAddress);
        if (self->_lookedUpDevice) {
            self->_lookedUpDevice.reset();
            self->rebuildLookupPair();
        }
    }
    if (!typed) {
        showToast(self, tr("Invalid IP address format"), theme::red(), 2);
        co_return;
    }
    const QString address = *typed;
    // An address typed by hand is remembered for the next run (addresses found by a scan are not).
    if (!ipAddress)
        if (AppSettings* settings = AppSettings::find(self))
            settings->setManualAddress(address);
    if (ipAddress && address.startsWith(QStringLiteral("169.254."))) {
        auto* dialog = new LinkLocalDialog(address, self->window());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        QCoro::Task<int> shown = showModal(dialog);
        co_await std::move(shown);
        co_return;
    }
    std::optional<QByteArray> mac;
    // A MAC is passed on only if it is exactly 6 bytes long; otherwise the sequence gets none.
    if (self->_lookedUpDevice && self->_lookedUpDevice->mac.size() == 6)
        mac = self->_lookedUpDevice->mac;
    // toInt gives 0 for text that isn't a number, and that 0 is passed on as it is.
    const int port = self->_portController.toInt();
    Tarvek& coupler = self->m_coupler; // the program's: outlives this screen
    // The sequence may outlive this screen; its notices then go to the window.
    QPointer<QWidget> window(self->window());
    // Captures guarded pointers by value, so it can be called after the screen or the window has
    // gone. With neither left, the notice is recorded without being shown.
    NoticeSink notify = [self, window](const Notice& n) {
        QWidget* where = self ? static_cast<QWidget*>(self) : window.data();
        if (where)
            showToast(where, n);
        else
            ToastQueue::record(n.text, theme::noticeColor(n.color));
    };
    ConnectOutcome outcome = ConnectOutcome::notConnected;
    try {
        // The call is its own statement: no temporaries live inside the co_await expression.
        QCoro::Task<ConnectOutcome> sequence = runConnectSequence(coupler, address, port, mac, notify);
        outcome = co_await std::move(sequence);
    } catch (const std::exception& e) {
        notify({tr("Error getting system status: ") + errorText(e), NoticeColor::red, 4});
        co_return;
    }
    // Every other outcome ends here without a message from this function; onConnected runs only
    // after a handover.
    if (outcome != ConnectOutcome::handedOver)
        co_return;
    // The screen may have gone during the sequence, and calling an empty std::function would
    // throw.
    if (self && self->onConnected)
        self->onConnected();
    // Outputs left forced on this coupler when an earlier connection was lost: offer to write
    // back the values they held before.
    if (SafetyBanner* banner = SafetyBanner::of(window); banner && banner->hasWriteBackFor(coupler.mac)) {
        // From here only the window and the coupler are used, not self, so the offer is still made
        // if the screen has been destroyed by now.
        QCoro::Task<void> offering = banner->offerWriteBack(coupler);
        co_await std::move(offering);
    }
}

} // namespace tarvek
