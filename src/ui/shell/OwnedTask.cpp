#include "ui/shell/OwnedTask.h"

#include "common/Errors.h"
#include "common/Log.h"
#include "ui/shell/Theme.h"
#include "ui/shell/Toast.h"

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <exception>
#include <list>

namespace tarvek {

namespace {

// The tasks of one owner: a child object, so they go with the owner.
class OwnedTasks : public QObject {
public:
    explicit OwnedTasks(QObject* owner) : QObject(owner) {
        setObjectName(QStringLiteral("tarvekOwnedTasks"));
    }

    static OwnedTasks* of(const QObject* owner) {
        // Only this class names its objects so.
        return static_cast<OwnedTasks*>(
            owner->findChild<QObject*>(QStringLiteral("tarvekOwnedTasks"), Qt::FindDirectChildrenOnly));
    }

    void keep(QCoro::Task<void> task) {
        letGoOfFinished();
        if (!task.isReady())
            m_tasks.push_back(std::move(task));
    }

    void letGoOfFinished() {
        m_tasks.remove_if([](const QCoro::Task<void>& t) { return t.isReady(); });
    }

    int count() const { return int(m_tasks.size()); }

private:
    std::list<QCoro::Task<void>> m_tasks;
};

// The nearest widget at or above `o`.
QWidget* widgetOf(QObject* o) {
    for (; o; o = o->parent())
        if (auto* w = qobject_cast<QWidget*>(o))
            return w;
    return nullptr;
}

QCoro::Task<void> watch(QPointer<QObject> owner, QPointer<QWidget> window, QCoro::Task<void> task,
                        QString whatFailed) {
    QString failure;
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        failure = errorText(e);
    } catch (...) {
        failure = QStringLiteral("unknown error");
    }
    if (!failure.isEmpty()) {
        const QString text = whatFailed + QStringLiteral(": ") + failure;
        diagLog(text);
        QWidget* where = owner ? widgetOf(owner) : nullptr;
        if (!where)
            where = window;
        if (where)
            showToast(where, text, theme::red(), 5);
        else
            ToastQueue::record(text, theme::red()); // no window left to show it on
    }
    // Let go of this task (and any other finished one) from the event loop, once it has ended.
    if (owner)
        if (OwnedTasks* tasks = OwnedTasks::of(owner)) {
            QPointer<OwnedTasks> guard(tasks);
            QMetaObject::invokeMethod(
                tasks,
                [guard] {
                    if (guard)
                        guard->letGoOfFinished();
                },
                Qt::QueuedConnection);
        }
}

} // namespace

void detail::runOwnedVoid(QObject* owner, QCoro::Task<void> task, QString whatFailed) {
    QWidget* widget = owner ? widgetOf(owner) : nullptr;
    QPointer<QWidget> window(widget ? widget->window() : nullptr);
    const QPointer<QObject> alive(owner); // the task's first steps may already close the owner
    QCoro::Task<void> watched = watch(alive, window, std::move(task), std::move(whatFailed));
    if (!alive || watched.isReady())
        return; // nothing to keep: the task has finished, or its owner is gone (it ends on its own)
    OwnedTasks* tasks = OwnedTasks::of(alive);
    if (!tasks)
        tasks = new OwnedTasks(alive);
    tasks->keep(std::move(watched));
}

int ownedTaskCount(const QObject* owner) {
    const OwnedTasks* tasks = owner ? OwnedTasks::of(owner) : nullptr;
    return tasks ? tasks->count() : 0;
}

} // namespace tarvek
