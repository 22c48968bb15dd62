#pragma once
// The simulated coupler's Modbus TCP server: accepts connections and hands each one to a
// SimConnection that answers through the coupler. When the coupler restarts its network side
// (written network settings, factory reset) every connection drops and, if the coupler's port
// (or, when not listening on every address, its address) changed, the server moves there.

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>

#include <memory>
#include <vector>

namespace tarvek::sim {

class SimConnection;
class SimCoupler;

class SimServer : public QObject {
    Q_OBJECT
public:
    // A frame that stays incomplete this long closes its connection.
    static constexpr int defaultPartialFrameTimeoutMs = 3000;
    // The pause between the two halves of a split reply.
    static constexpr int defaultSplitGapMs = 20;
    // How long after the reply to a network change the connections drop.
    static constexpr int defaultNetworkRestartDelayMs = 200;

    explicit SimServer(SimCoupler& device, QObject* parent = nullptr);
    ~SimServer() override;

    int partialFrameTimeoutMs = defaultPartialFrameTimeoutMs;
    int splitGapMs = defaultSplitGapMs;
    int networkRestartDelayMs = defaultNetworkRestartDelayMs;

    // Listens (port 0: any free port). On success the coupler states this address and port in
    // its system block (the port only, when listening on every address). False: see errorString().
    bool listen(const QHostAddress& address, quint16 port);
    QHostAddress address() const { return m_server->serverAddress(); }
    quint16 port() const { return m_server->serverPort(); }
    QString errorString() const { return m_server->errorString(); }

    int connectionCount() const { return int(m_connections.size()); }
    // Drops every open connection at once.
    void closeConnections();

private:
    void onNewConnection();
    void restartNetwork();
    void adopt(std::unique_ptr<QTcpServer> server);

    SimCoupler& m_device;
    std::unique_ptr<QTcpServer> m_server;
    std::vector<SimConnection*> m_connections;
};

} // namespace tarvek::sim
