/*
 * Embeds a live widget in a graphics scene and shrinks the view's transform, not the widget, so
 * the content still lays itself out at full size and receives input. The constructor sets up the
 * scene and proxy, then fit() works out scale, widget size and scene rectangle together. Each
 * resize runs fit() again from the size hints, so no earlier scale carries over.
 */
#include "ui/module_config/ScaledView.h"

#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QResizeEvent>
#include <QScrollBar>

namespace tarvek {

ScaledView::ScaledView(QWidget* content, QWidget* parent) : QGraphicsView(parent), m_content(content) {
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    setStyleSheet(QStringLiteral("QGraphicsView { background: transparent; border: none; }"));
    auto* scene = new QGraphicsScene(this);
    content->setAttribute(Qt::WA_TranslucentBackground, false);
    // The content must have no parent at this point, as Qt embeds only top-level widgets; from
    // here the proxy and the content are destroyed together.
    m_proxy = scene->addWidget(content);
    setScene(scene);
    fit();
}

void ScaledView::resizeEvent(QResizeEvent* e) {
    QGraphicsView::resizeEvent(e);
    fit();
}

void ScaledView::fit() {
    const QSize hint = m_content->sizeHint().expandedTo(m_content->minimumSizeHint());
    const int room = std::max(1, viewport()->width() - 2);
    const int natural = std::max(hint.width(), 1);
    // A natural width of 1000 in a room of 800 gives 0.8; a width of 600 stays at 1.0.
    m_scale = natural > room ? double(room) / natural : 1.0;
    // Also shrink a tall view to fit the height, but not below 70 % (it scrolls beyond that).
    const int tall =
        m_content->heightForWidth(natural) > 0 ? m_content->heightForWidth(natural) : hint.height();
    const int roomHigh = std::max(1, viewport()->height() - 2);
    if (tall * m_scale > roomHigh)
        m_scale = std::max(0.7, std::min(m_scale, double(roomHigh) / tall));
    // At full scale the content takes the whole width; scaled, it keeps its natural width.
    const int width = m_scale < 1.0 ? std::max(natural, int(room / m_scale)) : room;
    // If height alone caused the shrinking, the width grows to make up for it: room 800 at scale
    // 0.75 gives 1066. The height is asked for again because another width can wrap the content
    // differently.
    m_content->resize(width, m_content->heightForWidth(width) > 0 ? m_content->heightForWidth(width)
                                                                  : hint.height());
    m_proxy->setGeometry(QRectF(0, 0, m_content->width(), m_content->height()));
    scene()->setSceneRect(0, 0, m_content->width(), m_content->height());
    // scale() multiplies the current transform, so without this reset the factors would pile up
    // with each resize.
    resetTransform();
    scale(m_scale, m_scale);
    verticalScrollBar()->setValue(0);
}

} // namespace tarvek
