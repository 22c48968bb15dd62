#pragma once
// Ends the Qt event loop cleanly on SIGINT and SIGTERM: the signal handler only writes a byte
// into a socket pair, the event loop reads it and quits.

#include <QObject>

class QSocketNotifier;

namespace tarvek::sim {

class SignalQuitter : public QObject {
    Q_OBJECT
public:
    explicit SignalQuitter(QObject* parent = nullptr);
    ~SignalQuitter() override;

Q_SIGNALS:
    void signalled(int signalNumber);

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace tarvek::sim
