#pragma once
// "Identify": makes the coupler with this MAC blink its LED. The bulb beside the label blinks
// yellow ten times while the command runs; a command that got no answer leaves a warning notice.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QPushButton>

namespace tarvek {

class BlinkLedButton : public QPushButton {
    Q_OBJECT
public:
    BlinkLedButton(QByteArray mac, QString label, double textScale, QWidget* parent = nullptr);

    // Its waits are the window's (WindowSeams: blinkIntervalMs, blinkAckWaitMs).

    static inline const QString warningText = QStringLiteral(QT_TRANSLATE_NOOP(
        "tarvek::BlinkLedButton", "Warning: LED command may not have been received by the device"));

    QColor bulbColor() const { return m_bulbColor; }
    int bulbToggles() const { return m_toggles; }
    QByteArray mac() const { return m_mac; }

private:
    void onPressed();
    void setBulb(const QColor& color);
    static QCoro::Task<void> sendCommand(QPointer<BlinkLedButton> self, QByteArray mac);
    static QCoro::Task<void> blink(QPointer<BlinkLedButton> self);

    QByteArray m_mac;
    QColor m_bulbColor;
    int m_toggles = 0;
};

} // namespace tarvek
