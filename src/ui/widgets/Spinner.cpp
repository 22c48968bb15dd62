/*
 * Shows a busy indicator by drawing an arc over a faint full ring. The timer advances the angle
 * and asks for a repaint, and it runs only between the show and hide events, so a hidden spinner
 * causes no wakeups.
 */
#include "ui/widgets/Spinner.h"

#include "ui/shell/Theme.h"

#include <QPainter>

namespace tarvek {

Spinner::Spinner(int diameter, QWidget* parent) : QWidget(parent), m_color(theme::primary()) {
    setObjectName(QStringLiteral("spinner"));
    setFixedSize(diameter, diameter);
    m_timer.setInterval(40);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        // 12 degrees every 40 ms is 30 steps, or one turn in 1.2 s.
        m_angle = (m_angle + 12) % 360;
        update();
    });
}

void Spinner::showEvent(QShowEvent*) {
    m_timer.start();
}
void Spinner::hideEvent(QHideEvent*) {
    m_timer.stop();
}

void Spinner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal w = qMax(2.5, width() / 10.0);
    QRectF r = QRectF(rect()).adjusted(w, w, -w, -w);
    QColor track = m_color;
    track.setAlpha(40);
    p.setPen(QPen(track, w));
    p.drawEllipse(r);
    p.setPen(QPen(m_color, w, Qt::SolidLine, Qt::RoundCap));
    // Qt counts arc angles in sixteenths of a degree, counter-clockwise, so the minus sign makes
    // the arc turn clockwise.
    p.drawArc(r, -m_angle * 16, 100 * 16);
}

} // namespace tarvek
