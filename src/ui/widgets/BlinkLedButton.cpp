/*
 * A click logs the MAC and starts two coroutines side by side: one sends the LED command and shows
 * a warning unless the result is 1, the other animates the bulb on a timer. Neither waits for the
 * other, so the bulb blinks whether or not the device answers. Both are static and hold the button
 * through a QPointer, because it may be destroyed while they are suspended, and they test it again
 * before using it.
 */
#include "ui/widgets/BlinkLedButton.h"

#include "common/Log.h"
#include "discovery/DeviceCommands.h"
#include "ui/shell/Language.h"
#include "ui/shell/OwnedTask.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"
#include "ui/shell/WindowSeams.h"
#include "ui/widgets/Icons.h"

#include <QCoroTimer>
#include <QTimer>

namespace tarvek {

namespace {
QColor dimGrey() {
    return QColor(0, 0, 0, 97);
} // black at 38 %
// blink() compares the stored colour with this one to choose the next, so a lit bulb has to be set
// from here.
QColor yellow() {
    return QColor(0xff, 0xc1, 0x07);
}
} // namespace

BlinkLedButton::BlinkLedButton(QByteArray mac, QString label, double textScale, QWidget* parent)
    : QPushButton(label, parent), m_mac(std::move(mac)) {
    setObjectName(QStringLiteral("blinkLedButton"));
    setCursor(Qt::PointingHandCursor);
    setLayoutDirection(Qt::RightToLeft); // label first, bulb after it
    setIconSize(QSize(28, 28));
    // The font size is rounded to whole pixels: a textScale of 1.25 gives 17.5, so 18.
    setStyleSheet(
        QStringLiteral(
            "QPushButton#blinkLedButton { border: none; background: transparent; color: %1;"
            " font-size: %2px; padding: 4px 6px; }"
            "QPushButton#blinkLedButton:hover { background: rgba(31,95,191,25); border-radius: 6px; }")
            .arg(theme::css(theme::primaryDark()))
            .arg(qRound(14 * textScale)));
    setBulb(dimGrey());
    connect(this, &QPushButton::clicked, this, &BlinkLedButton::onPressed);
}

void BlinkLedButton::setBulb(const QColor& color) {
    m_bulbColor = color;
    setIcon(tarvek::icon(IconKind::bulb, color, 28));
}

void BlinkLedButton::onPressed() {
    QStringList bytes;
    // The cast keeps bytes above 127 positive where char is signed: 0xA4 prints as 164, not -92.
    for (char b : m_mac)
        bytes << QString::number(quint8(b));
    consoleLine(QStringLiteral("Blinking LED for device with MAC: [") + bytes.join(QStringLiteral(", ")) +
                QStringLiteral("]"));
    runOwned(this, sendCommand(QPointer<BlinkLedButton>(this), m_mac), QStringLiteral("Identify failed"));
    runOwned(this, blink(QPointer<BlinkLedButton>(this)), QStringLiteral("Identify failed"));
}

QCoro::Task<void> BlinkLedButton::sendCommand(QPointer<BlinkLedButton> self, QByteArray mac) {
    // Stays 0 when the call throws, so an exception leads to the same warning as a missing answer.
    int result = 0;
    const int ackWaitMs = WindowSeams::timingsFor(self).blinkAckWaitMs;
    try {
        // The call is its own statement: no temporaries live inside the co_await expression.
        QCoro::Task<int> command = sendBlinkLedCommand(mac, ackWaitMs);
        result = co_await std::move(command);
    } catch (const std::exception& e) {
        diagLog(QStringLiteral("Identify failed: ") + QString::fromUtf8(e.what()));
    }
    if (result != 1 && self)
        showToast(self, translated("tarvek::BlinkLedButton", warningText), theme::orange(), 3);
}

QCoro::Task<void> BlinkLedButton::blink(QPointer<BlinkLedButton> self) {
    const int intervalMs = WindowSeams::timingsFor(self).blinkIntervalMs;
    // Each pass waits, then toggles: from grey, ten passes light the bulb five times and end on
    // grey, in about 1 s at an interval of 100 ms.
    for (int i = 0; i < 10; ++i) {
        QTimer timer;
        timer.setSingleShot(true);
        timer.start(intervalMs);
        co_await timer;
        if (!self)
            co_return;
        ++self->m_toggles;
        self->setBulb(self->m_bulbColor == yellow() ? dimGrey() : yellow());
    }
    if (self)
        self->setBulb(dimGrey());
}

} // namespace tarvek
