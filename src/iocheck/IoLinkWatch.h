#pragma once
// The link of an I/O check through a lost connection: notices the loss once, connects again with
// a growing pause (firstPauseMs, doubled after every failed try, at most maxPauseMs) and, once a
// connection is made, checks that the coupler still holds the modules the check was built for.
// Shared by the tool's `io` and the window's I/O Check; the owner shows the texts.
//
//   IoLinkWatch link(coupler);
//   coupler.onConnectionLost = [&link](const QString& why) { link.connectionLost(why); };
//   auto stepping = link.step();          // once per cycle
//   const IoLinkWatch::Step s = co_await stepping;
//   if (s.event == IoLinkWatch::Event::changed) ... // stop: s.text names the difference

#include <QElapsedTimer>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarvek {
class Tarvek;
}

namespace tarvek::iocheck {

class IoLinkWatch {
public:
    static constexpr int defaultFirstPauseMs = 500;
    static constexpr int defaultMaxPauseMs = 5000;
    int firstPauseMs = defaultFirstPauseMs;
    int maxPauseMs = defaultMaxPauseMs;

    // The coupler must outlive the watch and every step() it started.
    explicit IoLinkWatch(Tarvek& coupler);

    enum class Event {
        none,        // nothing new: up, or down and not yet (or not successfully) tried again
        lost,        // the loss was noticed now: "Connection lost: <reason> — retrying"
        reconnected, // connected again with the same modules: "Reconnected after 6.2 s"
        changed,     // connected again, but the modules differ (or could not be compared): stop
    };
    struct Step {
        Event event = Event::none;
        QString text;
    };

    // The reason a lost connection was given (the coupler's onConnectionLost hook); the next
    // step() reports it. A link found closed without one is reported as well.
    void connectionLost(const QString& reason);

    // Reports a loss, or, while the link is down and the pause has passed, tries once to connect
    // and compare the modules (bounded by the coupler's connect limit and request deadline).
    QCoro::Task<Step> step();

    bool isUp() const;
    bool everLost() const;
    // The reason of the last loss (empty before the first).
    QString lastReason() const;
    // How long the link has been down (0 while up).
    qint64 downMs() const;

    static QString lostText(const QString& reason);
    static QString reconnectedText(qint64 ms);

private:
    struct State;
    std::shared_ptr<State> m_state;
};

} // namespace tarvek::iocheck
