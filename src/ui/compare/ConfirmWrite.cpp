/*
 * Asks the user to confirm before a configuration goes to a device, and returns the answer without
 * writing anything itself. It first reads the device's configuration into a separate station and
 * compares that with the one on screen. The outcome picks the dialog: a plain question when the
 * read failed or nothing differs, otherwise the list of differences.
 */
#include "ui/compare/ConfirmWrite.h"

#include "compare/StationCompare.h"
#include "compare/StationSource.h"
#include "ui/compare/DifferencesDialog.h"
#include "ui/module_config/QuestionDialog.h"
#include "ui/shell/DialogHooks.h"
#include "ui/shell/Theme.h"

#include <QCoreApplication>

namespace tarvek {

namespace {

// Differs from QDialog::Rejected (0) and QDialog::Accepted (1), so a dialog that ends with either
// of those counts as a no.
constexpr int writeAnyway = 2;

// Built outside the coroutine: g++ 12 fails on the answers' braced list inside one.
QDialog* writeAnywayDialog(QWidget* parent, const QString& title, const QString& message,
                           const QString& confirmLabel) {
    auto* dialog = new QuestionDialog(
        title, message,
        {{QCoreApplication::translate("tarvek::ConfirmWrite", "Cancel"), QStringLiteral("cancelButton"),
          QDialog::Rejected, theme::primary()},
         {confirmLabel, QStringLiteral("writeAnywayButton"), writeAnyway, theme::primary(), true}},
        parent);
    dialog->setObjectName(QStringLiteral("writeAnywayDialog"));
    // The dialog deletes itself once closed, so the answer is taken from the awaited result and
    // not from the dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    return dialog;
}

// A yes/no question; true only for the confirming answer.
QCoro::Task<bool> askToWriteAnyway(QPointer<QWidget> context, QString title, QString message,
                                   QString confirmLabel) {
    QDialog* dialog = writeAnywayDialog(context ? context->window() : nullptr, title, message, confirmLabel);
    QCoro::Task<int> shown = showModal(dialog);
    const int answer = co_await std::move(shown);
    co_return answer == writeAnyway;
}

} // namespace

// The coroutine keeps its own copies of context and confirmLabel, but coupler is a reference that
// is read again after the wait, so it must outlive the device read.
QCoro::Task<bool> confirmConfigurationWrite(QPointer<QWidget> context, Tarvek& coupler,
                                            QString confirmLabel) {
    // Reading into a station of its own keeps the configuration on screen untouched; only the
    // connection's address and time limits are taken from it.
    Tarvek onDevice;
    onDevice.requestTimeoutMs = coupler.requestTimeoutMs;
    onDevice.statusLimitMs = coupler.statusLimitMs;
    compare::StationSource source;
    source.kind = compare::StationSource::Kind::device;
    source.host = coupler.ip;
    source.port = coupler.port;
    QCoro::Task<compare::LoadResult> reading = compare::loadStation(onDevice, source, {});
    const compare::LoadResult read = co_await std::move(reading);
    // The widget can be destroyed during the read. Nothing waits between here and the dialogs
    // below, so this one check covers their use of context.
    if (!context)
        co_return false;
    if (!read.ok) {
        // A new coupler that holds no configuration yet, or one that could not be read: say so.
        QCoro::Task<bool> asking = askToWriteAnyway(
            context, QCoreApplication::translate("tarvek::ConfirmWrite", "Device configuration not read"),
            QCoreApplication::translate(
                "tarvek::ConfirmWrite",
                "The device's configuration could not be read, so what will change cannot be "
                "shown:\n%1\n\nWrite the configuration on screen to the device?")
                .arg(read.error),
            confirmLabel);
        const bool yes = co_await std::move(asking);
        co_return yes;
    }
    // The device comes first and the screen second, matching the titles "On the device" and "To
    // write" below.
    const std::vector<compare::Difference> diffs = compare::compareStations(onDevice, coupler);
    if (diffs.empty()) {
        QCoro::Task<bool> asking = askToWriteAnyway(
            context, QCoreApplication::translate("tarvek::ConfirmWrite", "No changes to write"),
            QCoreApplication::translate("tarvek::ConfirmWrite",
                                        "The device already holds this configuration.\n\nWrite it again "
                                        "anyway?"),
            confirmLabel);
        const bool yes = co_await std::move(asking);
        co_return yes;
    }
    auto* dialog = new DifferencesDialog(
        {QCoreApplication::translate("tarvek::ConfirmWrite", "%1: changes to write").arg(confirmLabel),
         QCoreApplication::translate("tarvek::ConfirmWrite", "On the device"),
         QCoreApplication::translate("tarvek::ConfirmWrite", "To write"), confirmLabel},
        diffs, context->window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QCoro::Task<int> shown = showModal(dialog);
    const int answer = co_await std::move(shown);
    // This dialog confirms with Accepted, not with writeAnyway; any other result is a no.
    co_return answer == QDialog::Accepted;
}

} // namespace tarvek
