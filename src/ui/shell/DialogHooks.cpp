#include "ui/shell/DialogHooks.h"

#include "common/OneShot.h"
#include "ui/shell/Theme.h"
#include "ui/shell/WindowSeams.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace tarvek {

namespace {
// Rejects the dialog on a mouse press outside its frame (the press itself is swallowed).
class OutsideClickCloser : public QObject {
public:
    explicit OutsideClickCloser(QDialog* dialog) : QObject(dialog), m_dialog(dialog) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::MouseButtonPress || !m_dialog || !m_dialog->isVisible())
            return false;
        if (QApplication::activeModalWidget() != m_dialog)
            return false;
        auto* w = qobject_cast<QWidget*>(watched);
        if (!w || !w->isWindow())
            return false;
        auto* me = static_cast<QMouseEvent*>(event);
        if (m_dialog->frameGeometry().contains(me->globalPosition().toPoint()))
            return false;
        if (w == m_dialog || m_dialog->isAncestorOf(w))
            return false;
        // Popups of the dialog (menus, combo lists) are their own windows; leave them alone.
        if (w->windowType() == Qt::Popup || w->windowType() == Qt::ToolTip)
            return false;
        m_dialog->reject();
        return true;
    }

private:
    QPointer<QDialog> m_dialog;
};

// A thin grey line around a dialog, drawn over its content, so that a white dialog stands out
// from a white screen also where no window manager draws a frame. Lets every click through.
class DialogEdge : public QWidget {
public:
    explicit DialogEdge(QDialog* dialog) : QWidget(dialog) {
        setObjectName(QStringLiteral("dialogEdge"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setFocusPolicy(Qt::NoFocus);
        dialog->installEventFilter(this);
        setGeometry(dialog->rect());
        raise();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parent() && (event->type() == QEvent::Resize || event->type() == QEvent::Show ||
                                    event->type() == QEvent::ChildAdded)) {
            setGeometry(parentWidget()->rect());
            raise();
        }
        return false;
    }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(theme::border().darker(125), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};
} // namespace

void DialogHooks::setNextAnswer(Answer answer) {
    m_queue.push_back(std::move(answer));
}

void DialogHooks::setNextAnswer(int result) {
    m_queue.push_back([result](QDialog* d) { d->done(result); });
}

bool DialogHooks::answer(QDialog* dialog) {
    if (m_queue.empty())
        return false;
    Answer a = std::move(m_queue.front());
    m_queue.pop_front();
    QPointer<QDialog> guard(dialog);
    QTimer::singleShot(0, dialog, [guard, a] {
        if (guard)
            a(guard);
    });
    return true;
}

void closeOnOutsideClick(QDialog* dialog) {
    if (dialog->property("tarvekClosesOnOutsideClick").toBool())
        return;
    dialog->setProperty("tarvekClosesOnOutsideClick", true);
    new OutsideClickCloser(dialog);
}

QCoro::Task<int> showModal(QDialog* dialog) {
    OneShot<int> done;
    QObject::connect(dialog, &QDialog::finished, dialog, [done](int r) mutable { done.complete(r); });
    QObject::connect(dialog, &QObject::destroyed, [done]() mutable { done.complete(QDialog::Rejected); });
    closeOnOutsideClick(dialog);
    if (!dialog->findChild<QWidget*>(QStringLiteral("dialogEdge"), Qt::FindDirectChildrenOnly))
        new DialogEdge(dialog);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->adjustSize();
    if (QWidget* owner = dialog->parentWidget() ? dialog->parentWidget()->window() : nullptr) {
        // Centred over its window (also where no window manager places it).
        const QRect g = owner->frameGeometry();
        dialog->move(g.center() - QPoint(dialog->width() / 2, dialog->height() / 2));
    }
    dialog->show();
    // In front and holding the keyboard (Esc, Tab) also where the window manager would leave the
    // focus on the window that was clicked.
    dialog->raise();
    dialog->activateWindow();
    if (WindowSeams* seams = WindowSeams::find(dialog))
        seams->dialogs.answer(dialog);
    co_return co_await done;
}

} // namespace tarvek
