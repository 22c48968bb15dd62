/*
 * Keeps one queue of notices per window and a process-wide history of the latest ones. showToast
 * records a notice first and then hands it to the window's queue, so the history also holds
 * notices that had no window to appear on. In the queue, enqueue calls showNext when the timer is
 * idle, and each timeout hides the label and calls showNext again until nothing is pending. One
 * label is reused for all notices; place positions it after each text change and window resize.
 */
#include "ui/shell/Toast.h"

#include "ui/shell/Theme.h"
#include "ui/shell/WindowSeams.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QTimer>
#include <QWidget>

namespace tarvek {

QStringList& ToastQueue::history() {
    static QStringList h;
    return h;
}

QList<QColor>& ToastQueue::historyColors() {
    static QList<QColor> h;
    if (h.size() > history().size()) // history() was cleared by a test
        h.clear();
    return h;
}

void ToastQueue::record(const QString& message, const QColor& color) {
    QStringList& messages = history();
    QList<QColor>& colors = historyColors();
    // Pads with invalid colours when messages were added to history() directly, so both lists keep
    // matching indexes.
    while (colors.size() < messages.size())
        colors.append(QColor());
    messages.append(message);
    colors.append(color);
    const qsizetype excess = messages.size() - historyLimit;
    if (excess > 0) {
        messages.remove(0, excess);
        colors.remove(0, excess);
    }
}

ToastQueue::ToastQueue(QWidget* window) : QObject(window), m_window(window) {
    setObjectName(QStringLiteral("toastQueue"));
    m_timer = new QTimer(this);
    m_timer->setSingleShot(true);
    // The timer is single-shot and already inactive here, so showNext is free to start it for the
    // next item.
    connect(m_timer, &QTimer::timeout, this, [this] {
        if (m_label)
            m_label->hide();
        showNext();
    });
    window->installEventFilter(this);
}

ToastQueue* ToastQueue::of(QWidget* context) {
    if (!context)
        return nullptr;
    QWidget* window = context->window();
    // The object name set in the constructor is the key of this lookup; without it each call would
    // make another queue.
    if (auto* q = window->findChild<ToastQueue*>(QStringLiteral("toastQueue"), Qt::FindDirectChildrenOnly))
        return q;
    return new ToastQueue(window);
}

void ToastQueue::enqueue(const QString& message, const QColor& color, int seconds) {
    m_pending.push_back({message, color, seconds});
    if (!m_timer->isActive())
        showNext();
}

QString ToastQueue::currentText() const {
    return (m_label && m_label->isVisible() && m_timer->isActive()) ? m_label->text() : QString();
}

void ToastQueue::showNext() {
    if (m_pending.empty() || !m_window)
        return;
    Item item = m_pending.front();
    m_pending.pop_front();
    if (!m_label) {
        m_label = new QLabel(m_window);
        m_label->setObjectName(QStringLiteral("toast"));
        m_label->setWordWrap(true);
        m_label->setMargin(12);
        auto* shadow = new QGraphicsDropShadowEffect(m_label);
        shadow->setBlurRadius(18);
        shadow->setOffset(0, 3);
        shadow->setColor(QColor(0, 0, 0, 90));
        m_label->setGraphicsEffect(shadow);
    }
    m_label->setText(item.message);
    // White on dark notices; dark text on light ones (light green), which white would not contrast.
    const bool light = qGray(item.color.rgb()) > 130;
    m_label->setStyleSheet(
        QStringLiteral("QLabel#toast { background: %1; color: %2; border-radius: 6px;"
                       " font-size: 14px; font-weight: 500; }")
            .arg(theme::css(item.color), light ? QStringLiteral("#14210a") : QStringLiteral("white")));
    place();
    m_label->show();
    m_label->raise();
    // At least one second is counted, so 0 seconds at 1000 ms per second still shows for 1000 ms.
    m_timer->start(std::max(1, item.seconds) * WindowSeams::timingsFor(m_window).toastMsPerSecond);
}

void ToastQueue::place() {
    if (!m_label || !m_window)
        return;
    // 1150 from the left and 10 from the right on the 1400-wide window; never narrower than 240.
    const int w = m_window->width();
    // A width of 1000 gives left 750 and width 240; 1600 gives 1150 and 440; 200 gives 10 and 180.
    const int left = std::min(1150, std::max(10, w - 250));
    const int width = std::max(120, w - left - 10);
    m_label->setFixedWidth(width);
    m_label->adjustSize();
    // At the bottom, but above a floating button in that corner (a notice never hides one).
    int bottom = m_window->height() - 10;
    // Every floating widget is tested against this first position, so their order does not matter.
    // With bottom at 790, a button whose top is 740 lifts the notice's bottom to 730.
    const QRect wanted(left, bottom - m_label->height(), width, m_label->height());
    for (QWidget* w : m_window->findChildren<QWidget*>()) {
        if (!w->property(floatingActionProperty).toBool() || !w->isVisible())
            continue;
        const QRect r(w->mapTo(m_window, QPoint(0, 0)), w->size());
        if (r.intersects(wanted))
            bottom = std::min(bottom, r.top() - 10);
    }
    m_label->move(left, bottom - m_label->height());
}

bool ToastQueue::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_window && event->type() == QEvent::Resize)
        place();
    return QObject::eventFilter(watched, event);
}

void showToast(QWidget* context, const QString& message, const QColor& color, int seconds) {
    ToastQueue::record(message, color);
    if (auto* q = ToastQueue::of(context))
        q->enqueue(message, color, seconds);
}

void showToast(QWidget* context, const Notice& notice) {
    showToast(context, notice.text, theme::noticeColor(notice.color), notice.seconds);
}

NoticeSink toastSink(QWidget* context) {
    // The sink may outlive the widget; it then only records the notice, once, as showToast would
    // have done.
    QPointer<QWidget> guard(context);
    return [guard](const Notice& n) {
        if (guard)
            showToast(guard, n);
        else
            ToastQueue::record(n.text, theme::noticeColor(n.color));
    };
}

} // namespace tarvek
