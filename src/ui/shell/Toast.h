#pragma once
// Short notices at the bottom right of the window. One notice is shown at a time; a notice asked
// for while another one shows waits for its turn. Every screen reports results this way.

#include "common/Notice.h"

#include <QColor>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <deque>

class QLabel;
class QTimer;

namespace tarvek {

// Shows the notice on the window that holds `context` (any widget of the screen).
// A widget with this property set to true floats in the window's bottom-right corner (the
// "Configure" / "Export" buttons); notices stand above it instead of covering it.
inline constexpr const char* floatingActionProperty = "tarvekFloatingAction";

void showToast(QWidget* context, const Notice& notice);
void showToast(QWidget* context, const QString& message, const QColor& color, int seconds);

// A NoticeSink that shows every notice as a toast on context's window (safe when context is gone).
NoticeSink toastSink(QWidget* context);

// The queue of one window. Made on first use, owned by the window.
class ToastQueue : public QObject {
    Q_OBJECT
public:
    static ToastQueue* of(QWidget* context);

    void enqueue(const QString& message, const QColor& color, int seconds);

    // The notice on screen now ("" when none) and how many wait.
    QString currentText() const;
    int pendingCount() const { return int(m_pending.size()); }

    // Test hook: every toast asked for (in order, any window). The length of one of a notice's
    // seconds is the window's (WindowSeams::timings.toastMsPerSecond).
    static QStringList& history();
    // The colour of each entry of history(), in the same order.
    static QList<QColor>& historyColors();
    // Adds a toast to the history; beyond historyLimit entries the oldest go.
    static void record(const QString& message, const QColor& color);
    static constexpr int historyLimit = 256;

private:
    explicit ToastQueue(QWidget* window);
    void showNext();
    void place();
    bool eventFilter(QObject* watched, QEvent* event) override;

    struct Item {
        QString message;
        QColor color;
        int seconds;
    };
    QPointer<QWidget> m_window;
    QLabel* m_label = nullptr;
    QTimer* m_timer = nullptr;
    std::deque<Item> m_pending;
};

} // namespace tarvek
