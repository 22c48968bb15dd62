#pragma once
// A one-shot result that completes once with a value or an error, and that a coroutine can
// co_await (optionally with a time limit). complete() and fail() resume the waiting coroutine
// from the event loop, never from inside the code that completed it, so a socket handler
// finishes its work before the caller goes on. completeNow() and failNow() resume it at once,
// inside the call: for a completer whose own state is already settled and who touches nothing
// of its own afterwards (the Modbus client's reply path, one event-loop round less per request).
//
// Any number of coroutines may wait at once: every one of them is resumed once, each with the same
// value (a copy) or the same error. A waiter whose time limit passed has left and is not resumed
// again by a later completion.

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <algorithm>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace tarvek {

template <typename T> class OneShot {
    struct State {
        std::optional<T> value;
        std::exception_ptr error;
        bool done = false;
        std::vector<std::coroutine_handle<>> waiters;
        std::vector<std::function<void()>> listeners;

        // Takes h off the waiters; false when it was not (or no longer) waiting.
        bool leave(std::coroutine_handle<> h) {
            const auto it = std::find(waiters.begin(), waiters.end(), h);
            if (it == waiters.end())
                return false;
            waiters.erase(it);
            return true;
        }
    };

public:
    OneShot() : m_state(std::make_shared<State>()) {}

    static OneShot failed(std::exception_ptr e) {
        OneShot r;
        r.fail(std::move(e));
        return r;
    }

    bool isDone() const { return m_state->done; }
    bool hasError() const { return m_state->done && m_state->error; }

    void complete(T value) {
        if (m_state->done)
            return;
        m_state->value = std::move(value);
        finish(false);
    }

    void fail(std::exception_ptr error) {
        if (m_state->done)
            return;
        m_state->error = std::move(error);
        finish(false);
    }

    void completeNow(T value) {
        if (m_state->done)
            return;
        m_state->value = std::move(value);
        finish(true);
    }

    void failNow(std::exception_ptr error) {
        if (m_state->done)
            return;
        m_state->error = std::move(error);
        finish(true);
    }

    // Runs cb once the result is done (at once when it already is).
    void onDone(std::function<void()> cb) const {
        if (m_state->done)
            cb();
        else
            m_state->listeners.push_back(std::move(cb));
    }

    struct Awaiter {
        std::shared_ptr<State> s;
        bool await_ready() const noexcept { return s->done; }
        void await_suspend(std::coroutine_handle<> h) { s->waiters.push_back(h); }
        T await_resume() {
            if (s->error)
                std::rethrow_exception(s->error);
            return *s->value; // a copy: every waiter gets the value
        }
    };
    Awaiter operator co_await() const { return Awaiter{m_state}; }

    // Awaits at most ms milliseconds (a precise timer): an empty optional when the time passed
    // first. The result itself goes on and may complete later. The timer lives only while the
    // coroutine waits: it is stopped and released as soon as the wait ends either way.
    struct TimedAwaiter {
        struct TimerRelease {
            std::shared_ptr<bool> fired;
            void operator()(QTimer* t) const {
                t->stop();
                if (*fired)
                    t->deleteLater(); // the waiter resumed from this timer's own signal
                else
                    delete t; // at once: a deferred delete would cost the event loop a round per wait
            }
        };
        std::shared_ptr<State> s;
        int ms;
        std::shared_ptr<bool> timedOut = std::make_shared<bool>(false);
        // Shared so that an awaiter held in a named local can be awaited (g++ copies it then); the
        // timer is made only when the wait starts.
        std::shared_ptr<QTimer> timer;
        bool await_ready() const noexcept { return s->done; }
        void await_suspend(std::coroutine_handle<> h) {
            s->waiters.push_back(h);
            auto state = s;
            auto flag = timedOut;
            timer.reset(new QTimer(), TimerRelease{flag});
            timer->setSingleShot(true);
            timer->setTimerType(Qt::PreciseTimer);
            QObject::connect(timer.get(), &QTimer::timeout, timer.get(), [state, flag, h] {
                if (!state->done && state->leave(h)) {
                    *flag = true;
                    h.resume();
                }
            });
            timer->start(ms);
        }
        std::optional<T> await_resume() {
            timer.reset();
            if (*timedOut)
                return std::nullopt;
            if (s->error)
                std::rethrow_exception(s->error);
            return *s->value;
        }
    };
    TimedAwaiter withTimeout(int ms) const {
        return TimedAwaiter{m_state, ms, std::make_shared<bool>(false), {}};
    }

private:
    void finish(bool resumeNow) {
        const std::shared_ptr<State> state = m_state; // this object may go with the waiter's frame
        state->done = true;
        auto listeners = std::move(state->listeners);
        state->listeners.clear();
        for (auto& cb : listeners)
            cb();
        const auto waiters = std::exchange(state->waiters, {});
        for (const auto h : waiters) {
            if (resumeNow)
                h.resume();
            else
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [h] { h.resume(); }, Qt::QueuedConnection);
        }
    }

    std::shared_ptr<State> m_state;
};

} // namespace tarvek
