#pragma once
// The simulated coupler's UDP side: answers discovery requests with the 267-byte reply,
// acknowledges identify, and runs the device's half of the two-phase factory reset (acknowledge
// the initial command, send the restart notice after a simulated power cycle, acknowledge the
// final command and restore the factory settings).

#include "sim/SimDevice.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QString>
#include <QTimer>

#include <memory>
#include <optional>

class QNetworkDatagram;

namespace tarvek {
class MulticastListener;
}

namespace tarvek::sim {

struct SimUdpOptions {
    static constexpr int defaultRestartAfterMs = 5000;
    static constexpr int defaultFinalWindowMs = 60000;

    // The interface address the UDP side binds to (the coupler's own address on its link).
    QHostAddress address = QHostAddress(QStringLiteral("127.0.0.1"));
    // Stands for the user's power cycle: the restart notice follows the accepted initial command
    // after this long.
    int restartAfterMs = defaultRestartAfterMs;
    // After its restart notice the coupler waits this long for the final command; a later final
    // command is answered 0.
    int finalWindowMs = defaultFinalWindowMs;

    // Fault switches (tests).
    std::optional<int> initialAckCode; // first byte of the initial command's acknowledgement (default 1)
    bool ignoreInitial = false;        // never acknowledge the initial command
    std::optional<int> finalAckCode;   // first byte of the final acknowledgement (default 1, 0 late)
    bool ignoreFinal = false;          // never acknowledge the final command
    int restartNotices = 1;            // restart notices sent per power cycle
    int ignoreDiscoveryRequests = 0;   // the first N discovery requests go unanswered (INT_MAX: all)
};

class SimUdpDevice : public QObject {
    Q_OBJECT
public:
    enum class ResetPhase { idle, waitingForRestart, waitingForFinal };

    SimUdpDevice(SimDevice& device, SimUdpOptions options = {}, QObject* parent = nullptr);
    ~SimUdpDevice() override;

    // Binds to the address at the device port and joins the group on the address's interface.
    // The interface is looked up when this is called, in the network namespace of the calling
    // thread.
    bool start(QString* error = nullptr);
    void stop();
    // Ends the simulated power cycle at once (when one is under way): the restart notice goes out now.
    void powerCycleNow();

    SimUdpOptions& options() { return m_options; }
    ResetPhase resetPhase() const { return m_phase; }

    // What the device has received so far (tests).
    int discoveryRequests() const { return m_discoveryRequests; }
    int identifyCommands() const { return m_identifyCommands; }
    int initialCommands() const { return m_initialCommands; }
    int finalCommands() const { return m_finalCommands; }
    int factoryResets() const { return m_factoryResets; }

private:
    void onDatagram(const QNetworkDatagram& d);
    void answerDiscovery(const QNetworkDatagram& d);
    void onCommand(int command, const QNetworkDatagram& d);
    void acknowledge(const QNetworkDatagram& to, int code, int command);
    void sendRestartNotices();
    void sendToGroup(const QByteArray& data, const QString& what);
    QByteArray mac() const;
    void log(const QString& line);

    SimDevice& m_device;
    SimUdpOptions m_options;
    std::unique_ptr<MulticastListener> m_listener;
    QTimer m_restartTimer;
    QTimer m_finalWindow;
    ResetPhase m_phase = ResetPhase::idle;
    int m_discoveryRequests = 0;
    int m_identifyCommands = 0;
    int m_initialCommands = 0;
    int m_finalCommands = 0;
    int m_factoryResets = 0;
};

} // namespace tarvek::sim
