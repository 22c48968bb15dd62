#pragma once
// One discovered coupler on the device selection screen: number, address, alias, version and
// status, with Connect, Identify and Factory Reset. A click elsewhere on the card puts the
// card's address into the manual address field.

#include "discovery/DeviceInfo.h"

#include <QFrame>
#include <functional>

class QGraphicsDropShadowEffect;
class QLineEdit;

namespace tarvek {

class DeviceCard : public QFrame {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const QString& ipAddress)> connect;
        std::function<void(int entryNumber, const DeviceInfo& device)> factoryReset;
    };

    DeviceCard(int entryNumber, DeviceInfo device, double textScale, QLineEdit* ipController, Actions actions,
               QWidget* parent = nullptr);

    int entryNumber() const { return m_entryNumber; }
    const DeviceInfo& device() const { return m_device; }
    bool isHovered() const { return _isHovered; }

    // The status indicator: a dot and the status name, or "Unknown" without a status.
    static QWidget* _buildStatusIndicator(const DeviceInfo& record, double textScale, QWidget* parent);

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override; // Enter or Space: as a click on the card

private:
    void setHovered(bool on);

    int m_entryNumber;
    DeviceInfo m_device;
    QLineEdit* m_ipController;
    QGraphicsDropShadowEffect* m_shadow = nullptr;
    bool _isHovered = false;
};

} // namespace tarvek
