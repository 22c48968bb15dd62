#include "ui/module_config/ContainerFrame.h"

#include "ui/shell/Theme.h"

#include <QGraphicsDropShadowEffect>
#include <QKeyEvent>
#include <QMouseEvent>

namespace tarvek {

ContainerFrame::ContainerFrame(bool expanded, QWidget* parent) : QFrame(parent), m_expanded(expanded) {
    setAttribute(Qt::WA_Hover);
    setAttribute(Qt::WA_StyledBackground);
    setProperty("containerFrame", true);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_shadow = new QGraphicsDropShadowEffect(this);
    setGraphicsEffect(m_shadow);
    restyle();
}

void ContainerFrame::restyle() {
    const bool lit = _isHovered || m_expanded;
    const QString border = lit ? theme::css(theme::primary()) : QStringLiteral("#c4c9d0");
    const int width = m_expanded ? 3 : (lit ? 2 : 1);
    const QString bg = _isHovered ? QStringLiteral("#f1f3f6") : QStringLiteral("white");
    setStyleSheet(QStringLiteral("QFrame[containerFrame=\"true\"] { background: %1; border: %2px solid %3;"
                                 " border-radius: 10px; }")
                      .arg(bg)
                      .arg(width)
                      .arg(border));
    m_shadow->setBlurRadius(lit ? 20 : 8);
    m_shadow->setOffset(0, lit ? 5 : 2);
    m_shadow->setColor(QColor(0, 0, 0, lit ? 70 : 35));
}

void ContainerFrame::enterEvent(QEnterEvent*) {
    _isHovered = true;
    restyle();
}

void ContainerFrame::leaveEvent(QEvent*) {
    _isHovered = false;
    restyle();
}

void ContainerFrame::keyPressEvent(QKeyEvent* e) {
    const int k = e->key();
    if ((k == Qt::Key_Return || k == Qt::Key_Enter || k == Qt::Key_Space) && !e->isAutoRepeat() && onTap) {
        onTap();
        return;
    }
    QFrame::keyPressEvent(e);
}

void ContainerFrame::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap)
        onTap();
}

} // namespace tarvek
