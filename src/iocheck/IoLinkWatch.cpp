/*
 * Moves a coupler link between up and down, with at most one event coming out of a step() call.
 * The hook leaves its reason in the shared State; the next step() turns that, or a link found
 * closed, into a loss, and later steps retry once the pause has passed. A retry succeeds only when
 * the module comparison matches; until then the link counts as down, even with a connection made.
 */
#include "iocheck/IoLinkWatch.h"

#include "common/Log.h"
#include "coupler/DeviceModuleCheck.h"
#include "coupler/Tarvek.h"

#include <algorithm>

namespace tarvek::iocheck {

struct IoLinkWatch::State {
    explicit State(Tarvek& c) : coupler(c) {}
    Tarvek& coupler;
    bool down = false;
    bool everLost = false;
    bool trying = false;  // a step is connecting: another one waits for its turn
    QString reason;       // given by the hook, not reported yet
    QString lastReason;   // of the last loss reported
    QElapsedTimer since;  // down since
    qint64 nextTryMs = 0; // since `since`
    int pauseMs = 0;      // the pause after the next failed try
};

IoLinkWatch::IoLinkWatch(Tarvek& coupler) : m_state(std::make_shared<State>(coupler)) {}

QString IoLinkWatch::lostText(const QString& reason) {
    return QStringLiteral("Connection lost: %1 — retrying").arg(reason);
}

QString IoLinkWatch::reconnectedText(qint64 ms) {
    return QStringLiteral("Reconnected after %1 s").arg(QString::number(double(ms) / 1000.0, 'f', 1));
}

void IoLinkWatch::connectionLost(const QString& reason) {
    // While down, further reasons are dropped, so lastReason keeps naming the loss that was
    // reported.
    if (!m_state->down)
        m_state->reason = reason;
}

bool IoLinkWatch::isUp() const {
    return !m_state->down;
}

bool IoLinkWatch::everLost() const {
    return m_state->everLost;
}

QString IoLinkWatch::lastReason() const {
    return m_state->lastReason;
}

qint64 IoLinkWatch::downMs() const {
    return m_state->down ? m_state->since.elapsed() : 0;
}

QCoro::Task<IoLinkWatch::Step> IoLinkWatch::step() {
    // This copy keeps the state alive across the co_awaits even if the watch is destroyed
    // meanwhile; the watch's own members are read only before the first of them.
    const std::shared_ptr<State> s = m_state;
    Tarvek& coupler = s->coupler;
    if (!s->down) {
        // A reason left by the hook counts as a loss even if the client is connected again by now.
        if (coupler.isConnected && coupler.client && s->reason.isEmpty())
            co_return Step{};
        s->down = true;
        s->everLost = true;
        s->since.start();
        s->pauseMs = std::max(1, firstPauseMs);
        s->nextTryMs = s->pauseMs;
        const QString why = s->reason.isEmpty() ? QStringLiteral("the link closed") : s->reason;
        s->reason.clear();
        s->lastReason = why;
        diagLog(lostText(why));
        co_return Step{Event::lost, lostText(why)};
    }
    if (s->trying || s->since.elapsed() < s->nextTryMs || coupler.context == ContextOptions::offlineMode)
        co_return Step{};

    s->trying = true;
    const int maxPause = std::max(1, maxPauseMs);
    // The pause doubles before it is used: with 500 and 5000 the first try comes 500 ms after the
    // loss, the next ones 1000, 2000, 4000 and then 5000 ms after the failure before them.
    const auto later = [s, maxPause] {
        s->pauseMs = std::min(maxPause, s->pauseMs * 2);
        s->nextTryMs = s->since.elapsed() + s->pauseMs;
        s->trying = false;
    };
    coupler.disconnect(); // the lost link goes; a fresh one is made
    auto connecting = coupler._connect();
    co_await connecting;
    if (!coupler.isConnected || !coupler.client) {
        later();
        co_return Step{};
    }
    auto checking = checkDeviceModules(coupler);
    const DeviceModuleCheck modules = co_await checking;
    if (modules.result == DeviceModuleCheck::Result::matches) {
        const qint64 took = s->since.elapsed();
        s->down = false;
        s->trying = false;
        s->reason.clear();
        diagLog(reconnectedText(took));
        co_return Step{Event::reconnected, reconnectedText(took)};
    }
    // The link stays down and nextTryMs is not moved, so another step() would connect again at
    // once; the caller has to stop on this event.
    if (modules.result == DeviceModuleCheck::Result::different) {
        s->trying = false;
        coupler.disconnect();
        co_return Step{Event::changed,
                       QStringLiteral("Reconnected, but the modules are not the same: ") + modules.problem};
    }
    // The list could not be read: the link is not usable yet.
    diagLog(QStringLiteral("Reconnect: ") + modules.problem);
    coupler.disconnect();
    later();
    co_return Step{};
}

} // namespace tarvek::iocheck
