/*
 * Paints a status colour as a rimmed disc; a new status replaces colour and tooltip together and
 * then schedules the repaint.
 */
#include "ui/widgets/StatusDot.h"

#include <QPainter>

namespace tarvek {

StatusDot::StatusDot(int diameter, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("statusDot"));
    // The painting insets by one pixel on each side, so 12 needs a 14-pixel widget.
    setFixedSize(diameter + 2, diameter + 2);
}

void StatusDot::setStatus(const QColor& color, const QString& text) {
    m_color = color;
    setToolTip(text);
    update();
}

void StatusDot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x90, 0x90, 0x90), 1));
    p.setBrush(m_color);
    p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
}

} // namespace tarvek
