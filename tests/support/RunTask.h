#pragma once
// Runs a coroutine to its end on the Qt event loop and hands back its value or
// rethrows its exception. QCoro::waitFor() never returns when the task throws,
// so tests use this instead.

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <stdexcept>
#include <type_traits>

namespace testsupport {

namespace detail {
// One round of the event loop, including the deferred deletions that only a running
// exec() would otherwise perform.
inline void pump(int maxMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, maxMs);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T>* value, std::exception_ptr* error,
                          bool* done) {
    try {
        value->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

inline QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::exception_ptr* error, bool* done) {
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}

inline void spinUntil(const bool& done, int timeoutMs) {
    QDeadlineTimer deadline(timeoutMs);
    while (!done) {
        if (deadline.hasExpired())
            throw std::runtime_error("runTask: the coroutine did not finish in time");
        pump(20);
    }
}
} // namespace detail

template <typename T> T runTask(QCoro::Task<T> task, int timeoutMs = 30000) {
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    auto wrapper = detail::capture<T>(std::move(task), &value, &error, &done);
    detail::spinUntil(done, timeoutMs);
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}

inline void runTask(QCoro::Task<void> task, int timeoutMs = 30000) {
    std::exception_ptr error;
    bool done = false;
    auto wrapper = detail::captureVoid(std::move(task), &error, &done);
    detail::spinUntil(done, timeoutMs);
    if (error)
        std::rethrow_exception(error);
}

// Processes events until the predicate holds or the time is up; returns the predicate.
template <typename Pred> bool waitUntil(Pred pred, int timeoutMs = 5000) {
    QDeadlineTimer deadline(timeoutMs);
    while (!pred()) {
        if (deadline.hasExpired())
            return pred();
        detail::pump(10);
    }
    return true;
}

// Lets the event loop run for the given time; at least one round, however late the call.
inline void spinFor(int ms) {
    QDeadlineTimer deadline(ms);
    do
        detail::pump(5);
    while (!deadline.hasExpired());
}

} // namespace testsupport
