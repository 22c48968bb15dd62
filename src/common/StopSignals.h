#pragma once
// Turns SIGINT and SIGTERM into a Qt signal while an object of this class lives: the handler only
// writes the signal's number into a socket pair, and the event loop reads it and emits signalled().
// The handlers that were installed before are put back when the object goes. One at a time.

#include <QObject>

#include <csignal>

class QSocketNotifier;

namespace tarvek {

class StopSignals : public QObject {
    Q_OBJECT
public:
    explicit StopSignals(QObject* parent = nullptr);
    ~StopSignals() override;

    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // False when the socket pair could not be made (the signals then keep their old handlers).
    bool active() const { return m_notifier != nullptr; }

Q_SIGNALS:
    void signalled(int signalNumber);

private:
    QSocketNotifier* m_notifier = nullptr;
    struct sigaction m_oldInt = {};
    struct sigaction m_oldTerm = {};
};

} // namespace tarvek
