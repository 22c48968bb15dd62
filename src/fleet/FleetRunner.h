#pragma once
// Runs one per-device procedure on many couplers, a few at a time, each with a coupler object
// of its own, and keeps one result per device with the seconds it took. A failure on one device
// never stops or hides the others; only a failed canary stops the run.

#include "fleet/FleetTargets.h"

#include <QString>

#include <QCoro/QCoroTask>

#include <functional>
#include <vector>

namespace tarvek {
class Tarvek;
}

namespace tarvek::fleet {

// What one device's procedure ended with.
struct DeviceOutcome {
    bool ok = false;
    QString message; // the last word: what was done, or why it failed
};

enum class DeviceState { waiting, running, succeeded, failed, skipped };
QString stateName(DeviceState s); // "waiting", "running", "succeeded", "failed", "skipped"

struct DeviceResult {
    Target target;
    DeviceState state = DeviceState::waiting;
    QString message;
    double seconds = 0.0;
    bool ok() const { return state == DeviceState::succeeded; }
};

// Reports a line of progress of one device ("37% Updating firmware...").
using ProgressFn = std::function<void(const QString& status)>;

// The work on one device. The coupler object is fresh and belongs to this device alone; the
// procedure disconnects it when done. Thrown exceptions count as a failure with their text.
using DeviceProcedure =
    std::function<QCoro::Task<DeviceOutcome>(Tarvek& coupler, Target target, ProgressFn progress)>;

struct RunOptions {
    static constexpr int defaultJobs = 8;
    int jobs = defaultJobs; // devices worked on at the same time (at least 1)
    bool canary = false;    // the first device alone first; a failure there stops the run
};

// Called on the event loop as devices start, progress and finish (index into the targets).
struct RunObserver {
    std::function<void(int index, const DeviceResult& result)> changed;
    std::function<void(int index, const QString& status)> progress;
};

// Every target once, in parallel up to options.jobs; the results in target order. Devices not
// started because the canary failed are "skipped" with the reason.
QCoro::Task<std::vector<DeviceResult>> runFleet(std::vector<Target> targets, DeviceProcedure procedure,
                                                RunOptions options = {}, RunObserver observer = {});

// True when every device succeeded (and there was at least one).
bool allSucceeded(const std::vector<DeviceResult>& results);

} // namespace tarvek::fleet
