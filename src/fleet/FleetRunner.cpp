/*
 * Works through a list of targets with a limited number of coroutines on one event loop and
 * collects a result for each. The run state is shared by all workers: each takes the next free
 * index, runs the procedure on a coupler object made for that device and writes the result at the
 * same index. With a canary, the first target has to succeed before the workers start. Exceptions
 * from a procedure become failed results, so a worker goes on to its next device.
 */
#include "fleet/FleetRunner.h"

#include "common/Errors.h"
#include "coupler/Tarvek.h"

#include <QElapsedTimer>

#include <algorithm>
#include <memory>

namespace tarvek::fleet {

namespace {
// Targets and results share one index. The results are filled before the first device starts and
// do not grow afterwards, which keeps the reference in runOne valid across its waits.
struct RunState {
    std::vector<Target> targets;
    std::vector<DeviceResult> results;
    DeviceProcedure procedure;
    RunObserver observer;
    // Index of the next target to hand out. It needs no lock because the workers take turns on one
    // thread.
    size_t next = 0;
};

void tell(RunState& s, int index) {
    if (s.observer.changed)
        s.observer.changed(index, s.results[size_t(index)]);
}

QCoro::Task<void> runOne(std::shared_ptr<RunState> s, int index) {
    DeviceResult& r = s->results[size_t(index)];
    r.state = DeviceState::running;
    tell(*s, index);
    QElapsedTimer clock;
    clock.start();
    DeviceOutcome outcome;
    // One coupler object per device, alive until its procedure has ended.
    auto coupler = std::make_unique<Tarvek>();
    try {
        // Weak, so a progress function kept after the run neither holds the state alive nor
        // reaches into freed memory; its calls then do nothing.
        std::weak_ptr<RunState> weak = s;
        const ProgressFn progress = [weak, index](const QString& status) {
            if (auto st = weak.lock(); st && st->observer.progress)
                st->observer.progress(index, status);
        };
        auto task = s->procedure(*coupler, s->targets[size_t(index)], progress);
        outcome = co_await task;
    } catch (const std::exception& e) {
        outcome = {false, errorText(e)};
    } catch (...) {
        outcome = {false, QStringLiteral("Unknown error")};
    }
    // Reached after success, failure and exception alike, so the connection is closed before the
    // device is reported as done. The measured seconds include this.
    coupler->disconnect();
    r.seconds = double(clock.elapsed()) / 1000.0;
    r.state = outcome.ok ? DeviceState::succeeded : DeviceState::failed;
    r.message = outcome.message;
    tell(*s, index);
}

QCoro::Task<void> worker(std::shared_ptr<RunState> s) {
    while (s->next < s->targets.size()) {
        // The index is taken and advanced with no wait in between, so two workers cannot get the
        // same device. With 10 targets and 8 workers, 0 to 7 start at once and the first worker to
        // finish takes 8.
        const int index = int(s->next++);
        auto one = runOne(s, index);
        co_await one;
    }
}
} // namespace

QString stateName(DeviceState s) {
    switch (s) {
    case DeviceState::waiting:
        return QStringLiteral("waiting");
    case DeviceState::running:
        return QStringLiteral("running");
    case DeviceState::succeeded:
        return QStringLiteral("succeeded");
    case DeviceState::failed:
        return QStringLiteral("failed");
    case DeviceState::skipped:
        return QStringLiteral("skipped");
    }
    return QString();
}

QCoro::Task<std::vector<DeviceResult>> runFleet(std::vector<Target> targets, DeviceProcedure procedure,
                                                RunOptions options, RunObserver observer) {
    auto s = std::make_shared<RunState>();
    s->targets = std::move(targets);
    s->procedure = std::move(procedure);
    s->observer = std::move(observer);
    for (const Target& t : s->targets)
        s->results.push_back({t, DeviceState::waiting, QString(), 0.0});

    if (options.canary && !s->targets.empty()) {
        // The workers continue behind the canary, so it does not run twice.
        s->next = 1;
        auto first = runOne(s, 0);
        co_await first;
        if (!s->results[0].ok()) {
            // The skipped devices are reported to the observer as well, so each target has a final
            // state when the run ends here.
            for (size_t i = 1; i < s->results.size(); ++i) {
                s->results[i].state = DeviceState::skipped;
                s->results[i].message =
                    QStringLiteral("Not started: the canary %1 failed").arg(s->targets[0].label());
                tell(*s, int(i));
            }
            co_return s->results;
        }
    }

    const size_t remaining = s->targets.size() - s->next;
    // With 10 targets, a canary and 8 jobs, 9 devices remain and 8 workers start; a jobs value of
    // 0 or less counts as 1. An empty target list gives no workers and an empty result.
    const size_t jobs = std::min(remaining, size_t(std::max(1, options.jobs)));
    // Every worker starts at once (tasks run until their first wait); then each is awaited.
    std::vector<QCoro::Task<void>> workers;
    workers.reserve(jobs);
    for (size_t i = 0; i < jobs; ++i)
        workers.push_back(worker(s));
    // Awaiting them in order costs no time, since the others keep running meanwhile; the run ends
    // with its slowest worker.
    for (auto& w : workers)
        co_await w;
    co_return s->results;
}

bool allSucceeded(const std::vector<DeviceResult>& results) {
    // all_of is true for an empty list, hence the separate test. A skipped device counts as not
    // succeeded.
    return !results.empty() &&
           std::all_of(results.begin(), results.end(), [](const DeviceResult& r) { return r.ok(); });
}

} // namespace tarvek::fleet
