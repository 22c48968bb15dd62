/*
 * Draws the program's symbols as vector shapes on a 24 x 24 grid and hands them out as pixmaps or
 * icons. The shapes are painted in one place and scaled there to a square image of the wanted
 * pixel count. A pixmap is rendered once, for the application's pixel ratio at the time of the
 * call. An icon instead carries an engine that renders again for each request, so it follows the
 * size, mode and pixel ratio asked for. The disabled look depends on which of the two icon
 * functions made the icon: a fixed grey, or whatever the style generates.
 */
#include "ui/widgets/Icons.h"

#include <QApplication>
#include <QIconEngine>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QStyle>
#include <QStyleOption>
#include <QtMath>

#include <algorithm>

namespace tarvek {

namespace {

// Draws a filled triangle whose point is at `tip`. The angle is the direction it points in; y
// grows downwards, so 0 is right, 90 down and -90 up. `back` lies `len` behind the tip and `n` is
// the sideways half-width, 0.8 of `len`. For tip (21, 8), angle 0 and length 4.5 the other corners
// are (16.5, 11.6) and (16.5, 4.4).
void arrowHead(QPainter& p, QPointF tip, qreal angleDeg, qreal len = 4.5) {
    const qreal a = qDegreesToRadians(angleDeg);
    QPointF back(tip.x() - len * qCos(a), tip.y() - len * qSin(a));
    QPointF n(-qSin(a) * len * 0.8, qCos(a) * len * 0.8);
    QPolygonF tri({tip, back + n, back - n});
    // The brush is restored so that shapes drawn after the arrow stay unfilled.
    p.save();
    p.setBrush(p.pen().color());
    p.drawPolygon(tri);
    p.restore();
}

// Expects a painter already scaled to the 24-unit grid. Shapes are outlines 2 units wide unless a
// case sets a brush. Some cases leave a changed pen behind, so each call should get a fresh
// painter. A new IconKind needs a case here, since a kind without one draws nothing.
void draw(QPainter& p, IconKind kind, const QColor& c) {
    QPen pen(c, 2.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    switch (kind) {
    case IconKind::settings: {
        p.save();
        p.translate(12, 12);
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        // Eight teeth, 45 degrees apart. Each reaches from 10.5 to 5.5 units off the centre, so
        // its inner end disappears under the disc of radius 7.2.
        for (int i = 0; i < 8; ++i) {
            p.drawRoundedRect(QRectF(-1.8, -10.5, 3.6, 5), 1, 1);
            p.rotate(45);
        }
        p.drawEllipse(QPointF(0, 0), 7.2, 7.2);
        p.setBrush(Qt::white);
        // Clear erases to transparent whatever the brush colour, so the background shows through
        // the hub. This needs an image with an alpha channel; the restore below ends the mode.
        p.setCompositionMode(QPainter::CompositionMode_Clear);
        p.drawEllipse(QPointF(0, 0), 3, 3);
        p.restore();
        break;
    }
    case IconKind::swapArrows:
        // The shaft stops at x = 18, inside the head that spans 16.5 to 21, so its round cap does
        // not blunt the tip. The other arrows are built the same way.
        p.drawLine(QPointF(4, 8), QPointF(18, 8));
        arrowHead(p, QPointF(21, 8), 0);
        p.drawLine(QPointF(20, 16), QPointF(6, 16));
        arrowHead(p, QPointF(3, 16), 180);
        break;
    case IconKind::list:
        for (int i = 0; i < 3; ++i) {
            // With the round pen cap a single point comes out as a dot 2 units across.
            p.drawPoint(QPointF(5, 6 + i * 6));
            p.drawLine(QPointF(9, 6 + i * 6), QPointF(20, 6 + i * 6));
        }
        break;
    case IconKind::save: {
        QPainterPath body;
        body.moveTo(4, 4);
        body.lineTo(17, 4);
        body.lineTo(20, 7);
        body.lineTo(20, 20);
        body.lineTo(4, 20);
        body.closeSubpath();
        p.drawPath(body);
        p.drawRect(QRectF(8, 4, 7, 5));
        p.drawRect(QRectF(7.5, 13, 9, 7));
        break;
    }
    case IconKind::upload: {
        QPainterPath f;
        f.moveTo(6, 3);
        f.lineTo(14, 3);
        f.lineTo(19, 8);
        f.lineTo(19, 21);
        f.lineTo(6, 21);
        f.closeSubpath();
        p.drawPath(f);
        p.drawLine(QPointF(12.5, 18), QPointF(12.5, 11));
        arrowHead(p, QPointF(12.5, 9), -90, 4);
        break;
    }
    case IconKind::systemUpdate:
        p.drawRoundedRect(QRectF(6, 2.5, 12, 19), 2, 2);
        p.drawLine(QPointF(12, 7), QPointF(12, 14));
        arrowHead(p, QPointF(12, 17), 90, 4);
        break;
    case IconKind::copyFile:
        p.drawRect(QRectF(8, 7, 11, 14));
        // Nothing is filled, so the front sheet would not hide a full rectangle behind it; only
        // the visible edges of the back sheet are drawn.
        p.drawPolyline(QPolygonF({QPointF(5, 17), QPointF(5, 3), QPointF(15, 3)}));
        break;
    case IconKind::openFile: {
        QPainterPath f;
        f.moveTo(3, 19);
        f.lineTo(3, 5);
        f.lineTo(9, 5);
        f.lineTo(11, 7);
        f.lineTo(19, 7);
        f.lineTo(19, 10);
        p.drawPath(f);
        QPainterPath g;
        g.moveTo(3, 19);
        g.lineTo(6.5, 10);
        g.lineTo(22, 10);
        g.lineTo(18.5, 19);
        g.closeSubpath();
        p.drawPath(g);
        break;
    }
    case IconKind::logout:
        p.drawPolyline(QPolygonF({QPointF(13, 4), QPointF(4, 4), QPointF(4, 20), QPointF(13, 20)}));
        p.drawLine(QPointF(9, 12), QPointF(18, 12));
        arrowHead(p, QPointF(21, 12), 0);
        break;
    case IconKind::info:
        p.drawEllipse(QPointF(12, 12), 9, 9);
        p.drawLine(QPointF(12, 11), QPointF(12, 17));
        p.save();
        p.setBrush(c);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(12, 7.5), 1.3, 1.3);
        p.restore();
        break;
    case IconKind::bulb: {
        p.save();
        // Without a pen the parts keep their exact size. A 2-unit outline would widen each by 1
        // unit on every side and close the gaps of 0.5 and 0.7 between the base strips.
        p.setPen(Qt::NoPen);
        p.setBrush(c);
        p.drawEllipse(QPointF(12, 9.5), 6.5, 6.5);
        p.drawRect(QRectF(9, 13, 6, 4));
        p.drawRoundedRect(QRectF(9, 17.5, 6, 1.8), 0.8, 0.8);
        p.drawRoundedRect(QRectF(10, 20, 4, 1.8), 0.8, 0.8);
        p.restore();
        break;
    }
    case IconKind::link:
        p.save();
        p.translate(12, 12);
        // The link is laid out horizontally around the origin and then turned, which keeps the
        // coordinates simple. A corner radius of 3.5, half the height of 7, gives each half fully
        // round ends.
        p.rotate(-45);
        p.drawRoundedRect(QRectF(-10, -3.5, 10, 7), 3.5, 3.5);
        p.drawRoundedRect(QRectF(0, -3.5, 10, 7), 3.5, 3.5);
        p.drawLine(QPointF(-4, 0), QPointF(4, 0));
        p.restore();
        break;
    case IconKind::warning: {
        QPainterPath t;
        t.moveTo(12, 3);
        t.lineTo(22, 20.5);
        t.lineTo(2, 20.5);
        t.closeSubpath();
        p.drawPath(t);
        p.drawLine(QPointF(12, 9), QPointF(12, 14));
        p.drawPoint(QPointF(12, 17.5));
        break;
    }
    case IconKind::send: {
        QPainterPath plane;
        plane.moveTo(3, 4);
        plane.lineTo(21, 12);
        plane.lineTo(3, 20);
        plane.lineTo(6, 12);
        plane.closeSubpath();
        p.save();
        p.setBrush(c);
        p.drawPath(plane);
        p.restore();
        break;
    }
    case IconKind::add:
        p.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(12, 5), QPointF(12, 19));
        p.drawLine(QPointF(5, 12), QPointF(19, 12));
        break;
    case IconKind::close:
        p.setPen(QPen(c, 2.4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(6, 6), QPointF(18, 18));
        p.drawLine(QPointF(18, 6), QPointF(6, 18));
        break;
    case IconKind::deleteBin:
        p.drawLine(QPointF(4, 6), QPointF(20, 6));
        p.drawPolyline(QPolygonF({QPointF(9, 6), QPointF(9, 3.5), QPointF(15, 3.5), QPointF(15, 6)}));
        p.drawPolyline(QPolygonF({QPointF(6, 6), QPointF(7, 21), QPointF(17, 21), QPointF(18, 6)}));
        p.drawLine(QPointF(10, 10), QPointF(10, 17));
        p.drawLine(QPointF(14, 10), QPointF(14, 17));
        break;
    case IconKind::network:
        p.drawLine(QPointF(12, 7), QPointF(12, 13));
        p.drawLine(QPointF(5, 17), QPointF(5, 13));
        p.drawLine(QPointF(19, 17), QPointF(19, 13));
        p.drawLine(QPointF(5, 13), QPointF(19, 13));
        p.drawRect(QRectF(9, 2.5, 6, 4.5));
        p.drawRect(QRectF(2, 17, 6, 4.5));
        p.drawRect(QRectF(16, 17, 6, 4.5));
        break;
    case IconKind::sensors:
        p.save();
        p.setBrush(c);
        p.drawEllipse(QPointF(12, 12), 2, 2);
        p.restore();
        // drawArc counts in sixteenths of a degree, counter-clockwise from three o'clock: a start
        // of 45 * 16 with a span of 90 * 16 is the top quarter, from 45 to 135 degrees.
        p.drawArc(QRectF(7, 7, 10, 10), 45 * 16, 90 * 16);
        p.drawArc(QRectF(7, 7, 10, 10), 225 * 16, 90 * 16);
        p.drawArc(QRectF(3, 3, 18, 18), 45 * 16, 90 * 16);
        p.drawArc(QRectF(3, 3, 18, 18), 225 * 16, 90 * 16);
        p.drawArc(QRectF(7, 7, 10, 10), -45 * 16, 90 * 16);
        p.drawArc(QRectF(7, 7, 10, 10), 135 * 16, 90 * 16);
        p.drawArc(QRectF(3, 3, 18, 18), -45 * 16, 90 * 16);
        p.drawArc(QRectF(3, 3, 18, 18), 135 * 16, 90 * 16);
        break;
    case IconKind::copy:
        p.drawRoundedRect(QRectF(8, 8, 12, 13), 1.5, 1.5);
        p.drawPolyline(
            QPolygonF({QPointF(5, 16), QPointF(4, 16), QPointF(4, 3), QPointF(16, 3), QPointF(16, 5)}));
        break;
    case IconKind::chevronsLeft:
        p.drawPolyline(QPolygonF({QPointF(12, 6), QPointF(6, 12), QPointF(12, 18)}));
        p.drawPolyline(QPolygonF({QPointF(18, 6), QPointF(12, 12), QPointF(18, 18)}));
        break;
    case IconKind::chevronsRight:
        p.drawPolyline(QPolygonF({QPointF(6, 6), QPointF(12, 12), QPointF(6, 18)}));
        p.drawPolyline(QPolygonF({QPointF(12, 6), QPointF(18, 12), QPointF(12, 18)}));
        break;
    case IconKind::brokenImage:
        p.drawPolyline(QPolygonF({QPointF(11, 3), QPointF(3, 3), QPointF(3, 21), QPointF(9, 21)}));
        p.drawPolyline(QPolygonF({QPointF(14, 3), QPointF(21, 3), QPointF(21, 21), QPointF(13, 21)}));
        p.drawPolyline(QPolygonF({QPointF(11, 3), QPointF(13, 9), QPointF(10, 14), QPointF(12, 21)}));
        p.drawPolyline(QPolygonF({QPointF(3, 16), QPointF(7, 12), QPointF(10, 15)}));
        break;
    case IconKind::check:
        p.drawPolyline(QPolygonF({QPointF(5, 12.5), QPointF(10, 17.5), QPointF(19, 7)}));
        break;
    }
}

} // namespace

namespace {

// The drawing at `pixels` x `pixels` device pixels. Drawn on an image that is copied before it is
// returned: the image keeps its paint engine (several KiB) for as long as it lives.
QImage drawn(IconKind kind, const QColor& color, int pixels) {
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, so it must be cleared before anything is blended onto
    // it.
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is copied.
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // At 48 pixels the factor is 2, so the 2-unit pen becomes 4 pixels wide.
        p.scale(pixels / 24.0, pixels / 24.0);
        draw(p, kind, color);
    }
    return image.copy();
}

// Draws the icon when it is asked for, at the size and pixel ratio asked for; nothing is kept.
// `size` is the largest size it is drawn at (a larger request gets this size, as a pixmap icon
// would). Disabled: in `disabledColor`, or the style's disabled form of the normal drawing when
// none is given.
class PaintedIconEngine : public QIconEngine {
public:
    PaintedIconEngine(IconKind kind, QColor color, QColor disabledColor, int size)
        : m_kind(kind), m_color(color), m_disabled(disabledColor), m_size(size) {}

    // A member-wise copy is enough, because the engine holds only its drawing parameters and no
    // rendered pixmap.
    QIconEngine* clone() const override { return new PaintedIconEngine(*this); }
    QString key() const override { return QStringLiteral("tarvek-painted"); }
    bool isNull() override { return false; }

    // The symbols are square, so the shorter side decides, capped at m_size: with m_size 28, a
    // request for 40 x 20 gives 20 x 20 and one for 64 x 64 gives 28 x 28.
    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        const int side = std::min({size.width(), size.height(), m_size});
        return QSize(side, side);
    }
    QList<QSize> availableSizes(QIcon::Mode, QIcon::State) override { return {QSize(m_size, m_size)}; }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        return scaledPixmap(size, mode, state, 1.0);
    }
    // `size` is in device pixels here (the icon asks for its size times the scale).
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State, qreal scale) override {
        // The cap is in logical pixels and grows with the scale: 28 at scale 2 allows 56 device
        // pixels. A scale below 1 does not lower it.
        const int limit = qRound(m_size * std::max<qreal>(scale, 1.0));
        const int pixels = std::min({size.width(), size.height(), limit});
        // An empty request gives a null pixmap instead of an image without pixels.
        if (pixels <= 0)
            return QPixmap();
        // An invalid m_disabled means no colour of its own was given, and the style then derives
        // the disabled form.
        const bool ownDisabled = mode == QIcon::Disabled && m_disabled.isValid();
        QPixmap pm = QPixmap::fromImage(drawn(m_kind, ownDisabled ? m_disabled : m_color, pixels));
        // The selected form comes from the style in both kinds of icon, even when a disabled
        // colour is set.
        if ((mode == QIcon::Disabled && !ownDisabled) || mode == QIcon::Selected) {
            QStyleOption opt(0);
            opt.palette = QGuiApplication::palette();
            const QPixmap generated = QApplication::style()->generatedIconPixmap(mode, pm, &opt);
            // A style that returns nothing leaves the plain drawing in use.
            if (!generated.isNull())
                pm = generated;
        }
        return pm;
    }
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        // Sizes here are logical until they are multiplied by the ratio. For a 40 x 20 rectangle,
        // m_size 28 and ratio 2, the side is 20, the pixmap 40 x 40, and the target starts 10 to
        // the right of the rectangle's edge.
        const QSize side = actualSize(rect.size(), mode, state);
        QPixmap pm = scaledPixmap(side * ratio, mode, state, ratio);
        // Marks the pixmap as high-density, so its 40 pixels stand for 20 logical ones.
        pm.setDevicePixelRatio(ratio);
        const QRect target(rect.x() + (rect.width() - side.width()) / 2,
                           rect.y() + (rect.height() - side.height()) / 2, side.width(), side.height());
        painter->drawPixmap(target, pm);
    }

private:
    IconKind m_kind;
    QColor m_color;
    QColor m_disabled;
    // Largest side in logical pixels; smaller requests are drawn at their own size.
    int m_size;
};

} // namespace

QPixmap iconPixmap(IconKind kind, const QColor& color, int size) {
    // Sharp on the densest screen there is, and no larger: a pixmap drawn for more pixels than
    // the screen has is only scaled down again (and kept at four times the memory).
    const qreal dpr = std::max<qreal>(qApp ? qApp->devicePixelRatio() : 1.0, 1.0);
    // A size of 24 at ratio 1.5 is drawn with 36 pixels; the ratio set next makes it take up 24
    // logical pixels again.
    QPixmap pm = QPixmap::fromImage(drawn(kind, color, qRound(size * dpr)));
    pm.setDevicePixelRatio(dpr);
    return pm;
}

// The valid grey makes the engine redraw the symbol in that colour when disabled, without asking
// the style. QIcon takes ownership of the engine.
QIcon icon(IconKind kind, const QColor& color, int size) {
    return QIcon(new PaintedIconEngine(kind, color, QColor(0x9e, 0x9e, 0x9e), size));
}

// The invalid QColor is the marker that leaves the disabled form to the style, so this icon
// matches the style's other disabled icons.
QIcon styledIcon(IconKind kind, const QColor& color, int size) {
    return QIcon(new PaintedIconEngine(kind, color, QColor(), size));
}

} // namespace tarvek
