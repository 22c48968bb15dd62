/*
 * Turns forces that may have outlived their connection into a warning, and later into an offer to
 * undo them. report() adds a label to the banner and, when the MAC is known, merges the forces
 * into m_remembered, which holds one entry per MAC. dismiss() clears the labels but not that
 * memory, so offerWriteBack() can still use it on a later connection. offerWriteBack() asks the
 * user, writes the earlier values one by one, and passes the ones that failed back to report().
 */
#include "ui/shell/SafetyBanner.h"

#include "common/Errors.h"
#include "common/Log.h"
#include "coupler/CouplerTexts.h"
#include "ui/module_config/QuestionDialog.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/Language.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvek {

using iocheck::IoForce;

ForcedOutputsReport ForcedOutputsReport::from(const Tarvek& coupler, std::vector<IoForce> forces,
                                              QString reason) {
    ForcedOutputsReport r;
    r.coupler = QStringLiteral("%1 (%2)").arg(coupler.alias, coupler.ip);
    // The all-zero address counts as unknown and leaves mac empty. report() then remembers
    // nothing, so couplers without an address cannot be offered each other's values.
    if (coupler.mac != QStringLiteral("00:00:00:00:00:00"))
        r.mac = coupler.mac;
    r.reason = std::move(reason);
    r.consequence = consequenceText(coupler);
    r.forces = std::move(forces);
    return r;
}

QString ForcedOutputsReport::forceLine(const IoForce& f) {
    // An unconfirmed write puts its remark in the middle: "forced to 1 (the write was not
    // confirmed), held 0 before".
    return QCoreApplication::translate("tarvek::ForcedOutputsReport", "%1: forced to %2%3, held %4 before")
        .arg(iocheck::pointName(f.point))
        .arg(f.value)
        .arg(f.confirmed ? QString()
                         : QCoreApplication::translate("tarvek::ForcedOutputsReport",
                                                       " (the write was not confirmed)"))
        .arg(f.previous);
}

QString ForcedOutputsReport::consequenceText(const Tarvek& c) {
    // Whole seconds, rounded down: 30000 ms gives 30, 2500 ms gives 2. The hold case below does
    // not use the time.
    const int seconds = c.connectionTimeoutMs / 1000;
    const QString keepalive = QCoreApplication::translate("couplertexts", "%n seconds", nullptr, seconds);
    switch (c.linkDownBehavior) {
    case LinkDownBehavior::disableOutputs:
        return QCoreApplication::translate(
                   "tarvek::ForcedOutputsReport",
                   "The coupler disables its outputs %1 after the link went down (as last read).")
            .arg(keepalive);
    case LinkDownBehavior::holdLastState:
        return QCoreApplication::translate(
            "tarvek::ForcedOutputsReport",
            "The coupler holds its outputs when the link goes down (as last read): they stay "
            "as forced until they are written.");
    case LinkDownBehavior::stopMode:
        return QCoreApplication::translate(
                   "tarvek::ForcedOutputsReport",
                   "The coupler sets its analog outputs to their timeout values %1 after the link "
                   "went down (as last read); other outputs keep their state.")
            .arg(keepalive);
    }
    // Reached when the stored behaviour matches none of the cases above.
    return QCoreApplication::translate("tarvek::ForcedOutputsReport",
                                       "What the coupler does when the link goes down is not known.");
}

namespace {

// Must differ from QDialog::Rejected (0) and QDialog::Accepted (1), so that closing the dialog in
// another way is not taken for a yes.
constexpr int writeBack = 2;

// Built outside the coroutine: g++ 12 fails on the answers' braced list inside one.
QDialog* writeBackDialog(QWidget* parent, const QString& coupler, const QStringList& rows) {
    auto* dialog = new QuestionDialog(
        QCoreApplication::translate("tarvek::SafetyBanner", "Outputs left forced"),
        QCoreApplication::translate(
            "tarvek::SafetyBanner",
            "These outputs of %1 may still hold the values they were forced to when the connection "
            "was lost. Write back the values they held before?\n\n%2")
            .arg(coupler, rows.join(QStringLiteral("\n"))),
        {{QCoreApplication::translate("tarvek::SafetyBanner", "Not Now"), QStringLiteral("notNowButton"),
          QDialog::Rejected, theme::primary()},
         {QCoreApplication::translate("tarvek::SafetyBanner", "Write Back"),
          QStringLiteral("writeBackButton"), writeBack, theme::primary(), true}},
        parent);
    dialog->setObjectName(QStringLiteral("writeBackDialog"));
    // The dialog deletes itself, so the caller takes the answer from the awaited result and does
    // not touch the dialog afterwards.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

} // namespace

SafetyBanner::SafetyBanner(QWidget* parent) : QFrame(parent) {
    // of() finds the banner by this name and the style sheet selects by it, so the three must
    // change together.
    setObjectName(QStringLiteral("safetyBanner"));
    setAccessibleName(tr("Safety warning"));
    setStyleSheet(QStringLiteral("QFrame#safetyBanner { background: #fdecea; border-bottom: 2px solid %1; }"
                                 "QFrame#safetyBanner QLabel { color: #5f1512; }")
                      .arg(theme::css(theme::red())));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(18, 10, 18, 10);
    // The reports get a container of their own, so dismiss() can empty its layout without touching
    // the button beside it.
    auto* lines = new QWidget(this);
    m_lines = new QVBoxLayout(lines);
    m_lines->setContentsMargins(0, 0, 0, 0);
    m_lines->setSpacing(4);
    row->addWidget(lines, 1);
    auto* dismissButton = new QPushButton(tr("Dismiss"), this);
    dismissButton->setObjectName(QStringLiteral("dismissSafetyBannerButton"));
    dismissButton->setAccessibleName(tr("Dismiss the safety warning"));
    connect(dismissButton, &QPushButton::clicked, this, &SafetyBanner::dismiss);
    row->addWidget(dismissButton, 0, Qt::AlignTop);
    hide();
}

SafetyBanner* SafetyBanner::of(QWidget* w) {
    // Searches only the window that w is in. From a dialog, which is its own window, the main
    // window's banner is not found.
    QWidget* top = w ? w->window() : nullptr;
    return top ? top->findChild<SafetyBanner*>(QStringLiteral("safetyBanner")) : nullptr;
}

void SafetyBanner::report(ForcedOutputsReport r) {
    // The label shows rich text, so names, reasons and force lines are escaped before they are
    // joined with markup.
    QStringList lines{tr("<b>Outputs may still be forced on %1</b>").arg(r.coupler.toHtmlEscaped())};
    if (!r.reason.isEmpty())
        lines << r.reason.toHtmlEscaped();
    for (const IoForce& f : r.forces)
        lines << QStringLiteral("&bull; ") + ForcedOutputsReport::forceLine(f).toHtmlEscaped();
    lines << r.consequence.toHtmlEscaped();
    if (!r.mac.isEmpty())
        lines << tr("On the next connection to this coupler you will be offered to write the earlier "
                    "values back.");
    auto* label = new QLabel(lines.join(QStringLiteral("<br>")), this);
    label->setObjectName(QStringLiteral("safetyBannerText"));
    label->setWordWrap(true);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_lines->addWidget(label);
    // text() covers the whole banner, so the log entry also repeats earlier reports that have not
    // been dismissed.
    diagLog(QStringLiteral("Outputs may still be forced on %1: %2").arg(r.coupler, text()));
    if (!r.mac.isEmpty()) {
        // The latest report of an output wins; the value held before stays the first one seen.
        auto same = std::find_if(m_remembered.begin(), m_remembered.end(),
                                 [&r](const ForcedOutputsReport& k) { return k.mac == r.mac; });
        if (same == m_remembered.end()) {
            m_remembered.push_back(r);
        } else {
            // An output is identified by slot and channel. If it was first reported as forced to 1
            // with 0 before, and later as forced to 5 with 1 before, the entry becomes forced to 5
            // with 0 before. Taking over the later "before" value could make the write-back
            // restore a forced value.
            for (const IoForce& f : r.forces) {
                auto known = std::find_if(same->forces.begin(), same->forces.end(), [&f](const IoForce& k) {
                    return k.point.slot == f.point.slot && k.point.channel == f.point.channel;
                });
                if (known == same->forces.end())
                    same->forces.push_back(f);
                else
                    known->value = f.value;
            }
        }
    }
    show();
}

void SafetyBanner::dismiss() {
    // takeAt() hands over the layout item but not its widget, so both are deleted here. Deleting
    // at once also means that text() is empty right afterwards.
    while (QLayoutItem* item = m_lines->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    hide();
}

QString SafetyBanner::text() const {
    QStringList all;
    // QLabel::text() returns the markup, so the line breaks, bold tags and bullets that report()
    // put in are turned back into plain characters.
    for (const QLabel* l : findChildren<QLabel*>(QStringLiteral("safetyBannerText")))
        all << QString(l->text()).replace(QStringLiteral("<br>"), QStringLiteral("\n"));
    QString plain = all.join(QStringLiteral("\n"));
    plain.remove(QStringLiteral("<b>"))
        .remove(QStringLiteral("</b>"))
        .replace(QStringLiteral("&bull;"), QStringLiteral("\u2022"));
    return plain;
}

bool SafetyBanner::hasWriteBackFor(const QString& mac) const {
    // A report with a known MAC but no forces is remembered too, and must not lead to an offer.
    return std::any_of(m_remembered.begin(), m_remembered.end(),
                       [&mac](const ForcedOutputsReport& r) { return r.mac == mac && !r.forces.empty(); });
}

QCoro::Task<void> SafetyBanner::offerWriteBack(Tarvek& coupler) {
    // The banner can be destroyed during any of the waits below, so its members are used after a
    // wait only once self has been checked. The coupler is held by reference and must outlive the
    // whole task.
    QPointer<SafetyBanner> self(this);
    const QString mac = coupler.mac;
    auto it = std::find_if(m_remembered.begin(), m_remembered.end(),
                           [&mac](const ForcedOutputsReport& r) { return r.mac == mac; });
    if (it == m_remembered.end() || it->forces.empty())
        co_return;
    // A copy, because report() may grow m_remembered during a wait, which would leave the iterator
    // and its forces dangling.
    const std::vector<IoForce> forces = it->forces;
    QStringList rows;
    for (const IoForce& f : forces)
        rows << tr("%1: write %2 (was forced to %3)")
                    .arg(iocheck::pointName(f.point))
                    .arg(f.previous)
                    .arg(f.value);
    QDialog* dialog =
        writeBackDialog(window(), QStringLiteral("%1 (%2)").arg(coupler.alias, coupler.ip), rows);
    QCoro::Task<int> shown = showModal(dialog);
    const int answer = co_await std::move(shown);
    // Any answer but yes leaves the entry in place, so the offer can be made again.
    if (!self || answer != writeBack)
        co_return;
    iocheck::IoCheck check(coupler);
    std::vector<IoForce> left;
    QStringList failed;
    for (const IoForce& f : forces) {
        // Caught per output, so that one failed write does not keep the others from being
        // restored. failed and left grow together: one holds the text for the user, the other the
        // force to keep.
        try {
            QCoro::Task<void> writing = check.force(f.point.slot, f.point.channel, f.previous);
            co_await std::move(writing);
            diagLog(QStringLiteral("Written back: %1 = %2").arg(iocheck::pointName(f.point)).arg(f.previous));
        } catch (const std::exception& e) {
            failed << QStringLiteral("%1: %2").arg(iocheck::pointName(f.point), errorText(e));
            left.push_back(f);
        }
    }
    // The values written are the outputs' own again: nothing is left to release.
    check.forgetForces();
    if (!self)
        co_return;
    // Looked up again, since the earlier iterator may be stale after the waits. If one of three
    // writes failed, the entry shrinks to that one force; if none failed, it goes away.
    auto again = std::find_if(self->m_remembered.begin(), self->m_remembered.end(),
                              [&mac](const ForcedOutputsReport& r) { return r.mac == mac; });
    if (again != self->m_remembered.end()) {
        if (left.empty())
            self->m_remembered.erase(again);
        else
            again->forces = left;
    }
    // The entry was cut down before this call, so report() finds the failed outputs already in it
    // and adds no duplicates.
    if (failed.isEmpty())
        showToast(self, tr("Earlier output values written back"), theme::green(), 4);
    else
        self->report(ForcedOutputsReport::from(
            coupler, left, tr("Writing back failed: ") + failed.join(QStringLiteral("; "))));
}

} // namespace tarvek
