#pragma once
// The tall frame of the station row (coupler, slot, Add Slot): hover and expanded highlight with
// a primary-coloured border and a stronger shadow; a click anywhere on it is a tap.

#include <QFrame>
#include <functional>

class QGraphicsDropShadowEffect;

namespace tarvek {

class ContainerFrame : public QFrame {
    Q_OBJECT
public:
    explicit ContainerFrame(bool expanded, QWidget* parent = nullptr);
    std::function<void()> onTap;
    bool isHovered() const { return _isHovered; }

protected:
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override; // Enter or Space: a tap

private:
    void restyle();
    bool m_expanded;
    bool _isHovered = false;
    QGraphicsDropShadowEffect* m_shadow;
};

} // namespace tarvek
