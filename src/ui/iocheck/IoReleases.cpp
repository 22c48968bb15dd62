/*
 * Writes back forced outputs independently of whoever asked, so a release goes on after its caller
 * is gone. Checks are tracked weakly, while a running release holds its check strongly until the
 * coroutine ends. Requests for a check already being released join that release, and a bounded
 * wait over all checks reports the outputs still forced. The two lists are plain statics without a
 * lock, so calls must come from one thread.
 */
#include "ui/iocheck/IoReleases.h"

#include "common/Errors.h"
#include "common/Log.h"
#include "common/OneShot.h"
#include "iocheck/IoCheck.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <algorithm>
#include <list>
#include <optional>
#include <vector>

namespace tarvek {

using iocheck::IoCheck;
using iocheck::IoForce;

namespace {

struct Job {
    std::shared_ptr<IoCheck> check;
    std::vector<IoReleases::Done> listeners;
    bool finished = false;
};

// A release and the task that runs it (kept until both have ended).
struct Running {
    std::shared_ptr<Job> job;
    QCoro::Task<void> task;
};

std::vector<std::weak_ptr<IoCheck>>& tracked() {
    static std::vector<std::weak_ptr<IoCheck>> checks;
    return checks;
}

std::list<Running>& running() {
    static std::list<Running> jobs;
    return jobs;
}

void prune() {
    // The job is marked finished before its listeners run, so the task must also be ready before
    // its entry may go.
    std::erase_if(running(), [](const Running& r) { return r.job->finished && r.task.isReady(); });
    std::erase_if(tracked(), [](const std::weak_ptr<IoCheck>& w) { return w.expired(); });
}

bool releaseRunning(const std::shared_ptr<IoCheck>& check) {
    return std::any_of(running().begin(), running().end(),
                       [&](const Running& r) { return r.job->check == check && !r.job->finished; });
}

QCoro::Task<void> runRelease(std::shared_ptr<Job> job) {
    QStringList notReleased;
    try {
        auto released = job->check->releaseAll();
        notReleased = co_await released;
    } catch (const std::exception& e) {
        // The release threw, so each force still listed is reported with the error.
        for (const IoForce& f : job->check->forces())
            notReleased << iocheck::notReleasedLine(f, errorText(e));
    }
    // Set before the listeners run: a listener that asks for another release then starts a new job
    // instead of joining this ended one.
    job->finished = true;
    const std::vector<IoReleases::Done> listeners = std::move(job->listeners);
    job->listeners.clear();
    for (const IoReleases::Done& done : listeners) {
        // Caught per listener, so one that throws does not keep the next from its result.
        try {
            done(notReleased);
        } catch (const std::exception& e) {
            diagLog(QStringLiteral("I/O check release report failed: ") + errorText(e));
        }
    }
}

} // namespace

void IoReleases::track(const std::shared_ptr<IoCheck>& check) {
    prune();
    tracked().push_back(check);
}

void IoReleases::release(const std::shared_ptr<IoCheck>& check, Done done) {
    prune();
    for (Running& r : running()) {
        if (r.job->check == check && !r.job->finished) {
            if (done)
                r.job->listeners.push_back(std::move(done));
            return;
        }
    }
    auto job = std::make_shared<Job>();
    job->check = check;
    if (done)
        job->listeners.push_back(std::move(done));
    // The task starts at once (and may end at once: nothing to write, or no connection).
    running().push_back(Running{job, runRelease(job)});
}

bool IoReleases::anyHeld() {
    prune();
    for (const std::weak_ptr<IoCheck>& w : tracked())
        if (const auto check = w.lock(); check && !check->forces().empty())
            return true;
    // A running release counts as held even when its check lists no force.
    return std::any_of(running().begin(), running().end(), [](const Running& r) { return !r.job->finished; });
}

QCoro::Task<QStringList> IoReleases::releaseEverything(int limitMs) {
    // A limit of -1 would give a QDeadlineTimer that never expires.
    const int limit = std::max(0, limitMs);
    const QDeadlineTimer deadline(limit);
    prune();
    // Collected first, because release() prunes and extends the lists walked here.
    std::vector<std::shared_ptr<IoCheck>> checks;
    auto add = [&](const std::shared_ptr<IoCheck>& check) {
        if (check && (!check->forces().empty() || releaseRunning(check)) &&
            std::find(checks.begin(), checks.end(), check) == checks.end())
            checks.push_back(check);
    };
    for (const std::weak_ptr<IoCheck>& w : tracked())
        add(w.lock());
    for (const Running& r : running())
        add(r.job->check);

    std::vector<OneShot<QStringList>> ends;
    for (const std::shared_ptr<IoCheck>& check : checks) {
        // Each release gets its own end, and all are started before the first wait.
        OneShot<QStringList> end;
        release(check, [end](const QStringList& lines) mutable { end.complete(lines); });
        ends.push_back(end);
    }

    QStringList notReleased;
    for (size_t i = 0; i < checks.size(); ++i) {
        // The waits share one deadline: with a limit of 1000 ms, if the first check takes 700, the
        // second has about 300 left.
        auto waited = ends[i].withTimeout(int(std::max<qint64>(0, deadline.remainingTime())));
        const std::optional<QStringList> lines = co_await waited;
        if (lines) {
            notReleased << *lines;
            continue;
        }
        // Out of time: whatever is still listed stays forced on the device.
        for (const IoForce& f : checks[i]->forces())
            notReleased << iocheck::notReleasedLine(f, QStringLiteral("no answer within %1 ms").arg(limit));
    }
    co_return notReleased;
}

} // namespace tarvek
