#pragma once
// A wait of the protocol that holds to the millisecond: Qt's default (coarse) timers may fire up
// to 5 % early or late, which for the 3-second listening windows and acknowledgement waits and
// the 300-second restart-notice wait is far more than the protocol allows.

#include <QTimer>

#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>

#include <chrono>

namespace tarvek {

inline QCoro::Task<> preciseSleep(std::chrono::milliseconds duration) {
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setSingleShot(true);
    timer.start(duration);
    co_await timer;
}

} // namespace tarvek
