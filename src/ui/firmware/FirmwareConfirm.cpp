/*
 * Builds the common top and bottom of a firmware confirmation around content supplied by the
 * caller. Call startFirmwareConfirm() first, add the specific widgets to the column it returns,
 * then call addFirmwareConfirmButtons() with the same dialog and column. The answer is the
 * dialog's own result.
 */
#include "ui/firmware/FirmwareConfirm.h"

#include "ui/shell/Theme.h"

#include <QCoreApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tarvek {

// The dialog must not have a layout yet, since this installs one that the dialog owns. These are
// free functions without a tr() of their own, so the translation context is spelled out and must
// be the same in each call.
QVBoxLayout* startFirmwareConfirm(QDialog* dialog, const QString& objectName) {
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(QCoreApplication::translate("tarvek::FirmwareConfirm", "Confirm Firmware Update"));
    dialog->setStyleSheet(QStringLiteral("QDialog { background: white; }"));
    auto* v = new QVBoxLayout(dialog);
    v->setContentsMargins(24, 20, 24, 16);
    v->setSpacing(12);
    auto* title =
        new QLabel(QCoreApplication::translate("tarvek::FirmwareConfirm", "Confirm Firmware Update"), dialog);
    title->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18px;"));
    v->addWidget(title);
    return v;
}

// Appends to the end of the column, so anything the caller adds later would land below the
// buttons. The widgets belong to the dialog, and the connections end with it.
void addFirmwareConfirmButtons(QDialog* dialog, QVBoxLayout* column) {
    auto* warn = new QLabel(QCoreApplication::translate("tarvek::FirmwareConfirm",
                                                        "This process cannot be interrupted once started."),
                            dialog);
    warn->setStyleSheet(QStringLiteral("font-style: italic; color: #607d8b;"));
    column->addWidget(warn);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(QCoreApplication::translate("tarvek::FirmwareConfirm", "Cancel"), dialog);
    cancel->setObjectName(QStringLiteral("confirmCancelButton"));
    auto* update = new QPushButton(QCoreApplication::translate("tarvek::FirmwareConfirm", "Update"), dialog);
    update->setObjectName(QStringLiteral("confirmUpdateButton"));
    cancel->setStyleSheet(theme::dialogButtonStyle(theme::primary(), false));
    update->setStyleSheet(theme::dialogButtonStyle(theme::primary(), true));
    buttons->addWidget(cancel);
    buttons->addWidget(update);
    column->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(update, &QPushButton::clicked, dialog, &QDialog::accept);
}

} // namespace tarvek
