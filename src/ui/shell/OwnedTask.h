#pragma once
// Tasks the window starts from a click, a menu entry or a timer, owned instead of dropped:
//
//   runOwned(this, _handleExportConfiguration(), QStringLiteral("Export Configuration failed"));
//
// The task runs to its end; the owner keeps it (and lets go of it once it has finished). Whatever
// the task throws is caught and shown to the user as a red notice ("<whatFailed>: <reason>") on the
// owner, or on the owner's window when the owner is gone by then, and written to the log. When the
// owner is destroyed while the task still waits, nothing is left pointing at it: the task's own
// guards (QPointer) end it quietly.

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <type_traits>
#include <utility>

namespace tarvek {

namespace detail {
void runOwnedVoid(QObject* owner, QCoro::Task<void> task, QString whatFailed);

template <typename T> QCoro::Task<void> withoutValue(QCoro::Task<T> task) {
    co_await std::move(task);
}
} // namespace detail

template <typename T> void runOwned(QObject* owner, QCoro::Task<T> task, QString whatFailed) {
    if constexpr (std::is_void_v<T>)
        detail::runOwnedVoid(owner, std::move(task), std::move(whatFailed));
    else
        detail::runOwnedVoid(owner, detail::withoutValue<T>(std::move(task)), std::move(whatFailed));
}

// How many tasks `owner` keeps now (unfinished ones and finished ones not yet let go of; tests).
int ownedTaskCount(const QObject* owner);

} // namespace tarvek
