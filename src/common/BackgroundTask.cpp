/*
 * Keeps unfinished background tasks in one shared list and logs their failures; the list is swept
 * only when a task is started or the count is asked for.
 */
#include "common/BackgroundTask.h"

#include "common/Errors.h"
#include "common/Log.h"

#include <exception>
#include <list>

namespace tarvek {

namespace {
std::list<QCoro::Task<void>>& running() {
    static std::list<QCoro::Task<void>> tasks;
    return tasks;
}

void letGoOfFinished() {
    running().remove_if([](const QCoro::Task<void>& t) { return t.isReady(); });
}

// Takes both arguments by value, so they live in the coroutine's own frame after the caller has
// returned.
QCoro::Task<void> watch(QCoro::Task<void> task, QString whatFailed) {
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        diagLog(whatFailed + QStringLiteral(": ") + errorText(e));
    } catch (...) {
        diagLog(whatFailed + QStringLiteral(": unknown error"));
    }
}
} // namespace

void runInBackground(QCoro::Task<void> task, QString whatFailed) {
    letGoOfFinished();
    QCoro::Task<void> watched = watch(std::move(task), std::move(whatFailed));
    // A task that finished without suspending is never stored.
    if (!watched.isReady())
        running().push_back(std::move(watched));
}

int backgroundTaskCount() {
    letGoOfFinished();
    return int(running().size());
}

} // namespace tarvek
