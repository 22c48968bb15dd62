#pragma once
// The releases of forced outputs of the window's I/O checks. A release runs to its end even when
// its screen is gone; one release per check runs at a time (asking again while it runs waits for
// the same one). Before the program quits, the window waits for every release, bounded in time.
//
//   IoReleases::track(check);                                   // when a screen opens a check
//   IoReleases::release(check, [](const QStringList& notReleased) { ... });
//   auto all = IoReleases::releaseEverything(limitMs);          // closing the window
//   const QStringList notReleased = co_await all;

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>
#include <memory>

namespace tarvek {

namespace iocheck {
class IoCheck;
}

class IoReleases {
public:
    using Done = std::function<void(const QStringList& notReleased)>;

    // Remembers the check (weakly) so that releaseEverything() finds it while it lives.
    static void track(const std::shared_ptr<iocheck::IoCheck>& check);

    // Writes back every force of the check unless a release of it is already running; `done`
    // gets the lines of the forces that could not be released (empty: all were) when it ends.
    static void release(const std::shared_ptr<iocheck::IoCheck>& check, Done done = {});

    // Whether a living check holds a force or a release is still running.
    static bool anyHeld();

    // Releases the forces of every living check and waits for those releases and for the ones
    // already running, at most limitMs in all. Completes with a line per force not released:
    // the ones the coupler refused or failed, and the ones still held when the time ran out.
    static QCoro::Task<QStringList> releaseEverything(int limitMs);
};

} // namespace tarvek
