/*
 * Lays out one configuration view per coupler slot in a scroll area, with Cancel and Send below,
 * and runs the sending as a coroutine. The views are built from the description each slot returns.
 * Sending passes three gates in order, the module check, the user's confirmation and the write
 * itself, and a stop at one of them leaves the page open. The Send button and send() share the
 * static runSend, which holds the page through a QPointer because the page can go away while the
 * coroutine waits. Success emits closeRequested and takes the page off the stack.
 */
#include "ui/io_config/IoCfgPage.h"

#include "coupler/DeviceModuleCheck.h"

#include "coupler/ConnectSequence.h"
#include "ui/compare/ConfirmWrite.h"
#include "ui/io_config/SlotConfigViewWidget.h"
#include "ui/shell/OwnedTask.h"
#include "ui/shell/PageBar.h"
#include "ui/shell/PageStack.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <optional>

namespace tarvek {

IoCfgPage::IoCfgPage(Tarvek& coupler_, QWidget* parent) : QWidget(parent), coupler(coupler_) {
    setObjectName(QStringLiteral("IoCfgPage"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#IoCfgPage { background: %1; }").arg(theme::css(theme::surface())));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addWidget(makePageBar(this, tr("IO Configuration")));

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("ioCfgScroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    outer->addWidget(scroll, 1);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("ioCfgContent"));
    content->setStyleSheet(
        QStringLiteral("QWidget#ioCfgContent { background: %1; }").arg(theme::css(theme::surface())));
    scroll->setWidget(content);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(24, 24, 24, 24);
    col->setSpacing(16);

    // Slots in pairs, each pair a centred row with 32 between its two views; an odd last slot stands
    // alone, centred. Every view keeps its own width (the rows' stretches take the rest).
    auto* pairs = new QVBoxLayout;
    pairs->setSpacing(16);
    QHBoxLayout* row = nullptr;
    // The index k counts from 0, the object name and the slotIndex property from 1: slots[0]
    // becomes slotView_1 with slotIndex 1.
    for (size_t k = 0; k < coupler.slots.size(); ++k) {
        QWidget* view = makeSlotConfigWidget(coupler.slots[k]->configScreen(true), content);
        view->setObjectName(QStringLiteral("slotView_%1").arg(k + 1));
        view->setProperty("slotIndex", int(k + 1));
        view->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        // An even k opens a row and an odd k joins the one opened just before, so row is set
        // before its first use. With three slots, k = 0 and k = 2 open rows and k = 1 lands in the
        // first.
        if (k % 2 == 0) {
            row = new QHBoxLayout;
            row->setSpacing(0);
            row->addStretch(1);
            pairs->addLayout(row);
        } else {
            row->addSpacing(32);
        }
        row->addWidget(view, 0, Qt::AlignTop);
        // The closing stretch balances the one added when the row was opened. Without it a lone
        // last view would be pushed to the right edge.
        if (k % 2 == 1 || k + 1 == coupler.slots.size())
            row->addStretch(1);
    }
    // Rounds up so that an odd last slot counts as a row: 5 slots give (5 + 1) / 2 = 3, no slots
    // give 0.
    rows = int((coupler.slots.size() + 1) / 2);
    col->addLayout(pairs);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(24);
    buttons->addStretch(1);
    auto* cancel = new QPushButton(tr("Cancel"), content);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    auto* sendButton = new QPushButton(tr("Send"), content);
    sendButton->setObjectName(QStringLiteral("sendButton"));
    sendButton->setProperty(floatingActionProperty, true); // notices appear above it, never on it
    const QString style =
        QStringLiteral("QPushButton { color: white; background: %1; border: none; border-radius: 6px; "
                       "font-size: 20px; padding: 10px 36px; min-width: 120px; }"
                       "QPushButton:hover { background: %2; }");
    cancel->setStyleSheet(style.arg(theme::css(theme::red()), theme::css(theme::red().darker(115))));
    sendButton->setStyleSheet(style.arg(theme::css(theme::green()), theme::css(theme::green().darker(115))));
    buttons->addWidget(cancel);
    buttons->addWidget(sendButton);
    buttons->addStretch(1);
    col->addSpacing(8);
    col->addLayout(buttons);
    col->addStretch(1);

    connect(cancel, &QPushButton::clicked, this, [this] {
        Q_EMIT closeRequested();
        popPage(this);
    });
    connect(sendButton, &QPushButton::clicked, this, [this] {
        runOwned(this, runSend(QPointer<IoCfgPage>(this), &coupler), QStringLiteral("Send failed"));
    });
}

QCoro::Task<void> IoCfgPage::send() {
    return runSend(QPointer<IoCfgPage>(this), &coupler);
}

// Static, with the coupler passed separately, so that nothing after a wait goes through a page
// that may be gone. The coupler is a plain pointer and must outlive the run.
QCoro::Task<void> IoCfgPage::runSend(QPointer<IoCfgPage> self, Tarvek* coupler) {
    // The configure flow's sending half writes the I/O configuration block, then the address
    // table, and reports a failed or unreachable write in red instead of claiming success.
    // First the device must report the station's modules: nothing is written otherwise.
    QCoro::Task<DeviceModuleCheck> checking = checkDeviceModules(*coupler);
    const DeviceModuleCheck check = co_await std::move(checking);
    // The page is tested again after each co_await before it is touched. Ending here leaves the
    // configuration unwritten.
    if (!self)
        co_return;
    // A missing connection shows the problem text alone; other failed checks get the prefix saying
    // that nothing was sent.
    if (!check.ok()) {
        showToast(self, Notice{check.result == DeviceModuleCheck::Result::notConnected
                                   ? check.problem
                                   : tr("Configuration not sent: ") + check.problem,
                               NoticeColor::red, 5});
        co_return;
    }
    // What will change, and the user's yes: nothing is sent without it.
    QCoro::Task<bool> confirming = confirmConfigurationWrite(self.data(), *coupler, tr("Send"));
    const bool yes = co_await std::move(confirming);
    if (!self || !yes)
        co_return;
    std::optional<Notice> failure;
    // Keeps the first red notice and drops the others: for red A followed by red B, A is shown.
    // The reference to failure stays valid during the wait because both live in the coroutine's
    // frame.
    NoticeSink keepFirstRed = [&failure](const Notice& n) {
        if (n.color == NoticeColor::red && !failure)
            failure = n;
    };
    QCoro::Task<ConfigureOutcome> sending = performConfiguration(*coupler, keepFirstRed);
    const ConfigureOutcome outcome = co_await std::move(sending);
    if (!self)
        co_return;
    if (outcome != ConfigureOutcome::sent) {
        // The fallback text covers an outcome other than sent for which no red notice came through
        // the sink.
        showToast(self, failure.value_or(Notice{tr("Configuration failed"), NoticeColor::red, 4}));
        co_return;
    }
    showToast(self, Notice{tr("TARVEK got configured!"), NoticeColor::green, 3});
    Q_EMIT self->closeRequested();
    popPage(self);
}

} // namespace tarvek
