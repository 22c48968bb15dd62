/*
 * Explains to the user why a coupler with a link-local address can't simply be connected to, and
 * hands over an address to use instead. The text built by bodyText() names the address passed in,
 * while the bold line and the copy button both use the constant apipaAddress. Copying leaves the
 * dialog open and confirms with a toast, so the user can still read the instructions; OK closes it
 * through accept().
 */
#include "ui/device_selection/LinkLocalDialog.h"

#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"
#include "ui/widgets/Icons.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace tarvek {

// Static and free of widgets, so the text can be had without building a dialog. The address
// replaces %1 after translation, so a translated text has to keep that marker or the address is
// lost.
QString LinkLocalDialog::bodyText(const QString& address) {
    return tr("The IP address %1"
              " is an Automatic Private IP Address (APIPA).\n\n"
              "This usually means the TARVEK could not obtain an IP address from a DHCP server on "
              "power-up.\n\n"
              "Please ensure the TARVEK is powered on and connected to your network, with DHCP "
              "enabled.\n\n\n"
              "To connect to this device directly, please ensure it is directly connected to your "
              "computer's network port (a link-local connection), and perform a power-cycle of the "
              "TARVEK.\n\n"
              "If the direct connection is established (i.e. usb-ethernet adapter), copy and paste "
              "the IP address below into the manual IP entry field.")
        .arg(address);
}

LinkLocalDialog::LinkLocalDialog(const QString& address, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("linkLocalDialog"));
    setWindowTitle(tr("APIPA Address Detected"));
    setStyleSheet(QStringLiteral(
        "QDialog { background: white; border: 1px solid #aab4c2; } QLabel { color: #1d2530; }"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(28, 22, 28, 16);
    col->setSpacing(14);
    auto* title = new QLabel(tr("APIPA Address Detected"), this);
    title->setObjectName(QStringLiteral("dialogTitle"));
    title->setStyleSheet(QStringLiteral("font-size: 25px; font-weight: 700;"));
    col->addWidget(title);

    auto* body = new QLabel(bodyText(address), this);
    body->setObjectName(QStringLiteral("bodyText"));
    // Wrapping at a fixed width makes the label grow in height rather than width, whatever the
    // length of the translation.
    body->setWordWrap(true);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->setFixedWidth(560);
    body->setStyleSheet(QStringLiteral("font-size: 15px;"));
    col->addWidget(body);

    // Created without a parent: col takes ownership in addLayout() below. The stretches at both
    // ends keep the copy button and the address centred together.
    auto* row = new QHBoxLayout;
    row->addStretch();
    auto* copy = new QToolButton(this);
    copy->setObjectName(QStringLiteral("copyButton"));
    copy->setToolTip(tr("Copy IP address"));
    copy->setIcon(icon(IconKind::copy, theme::primary(), 22));
    copy->setIconSize(QSize(22, 22));
    copy->setAutoRaise(true);
    copy->setCursor(Qt::PointingHandCursor);
    row->addWidget(copy);
    auto* apipa = new QLabel(tr("APIPA Address: ") + apipaAddress, this);
    apipa->setObjectName(QStringLiteral("apipaText"));
    apipa->setTextInteractionFlags(Qt::TextSelectableByMouse);
    apipa->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 700;"));
    row->addWidget(apipa);
    row->addStretch();
    col->addLayout(row);

    // With the dialog as context object the connection ends when the dialog is destroyed, so the
    // captured pointer isn't used after that.
    connect(copy, &QToolButton::clicked, this, [this] {
        QApplication::clipboard()->setText(apipaAddress);
        showToast(this, tr("IP address copied to clipboard"), theme::green(), 2);
    });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setCursor(Qt::PointingHandCursor);
    ok->setStyleSheet(
        QStringLiteral("QPushButton { border: none; background: transparent; color: %1;"
                       " font-weight: 700; font-size: 15px; padding: 8px 16px; border-radius: 6px; }"
                       "QPushButton:hover { background: #eef2f7; }")
            .arg(theme::css(theme::primary())));
    buttons->addWidget(ok);
    col->addLayout(buttons);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
}

} // namespace tarvek
