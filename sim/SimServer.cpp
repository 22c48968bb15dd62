/*
 * Accepts TCP clients for one coupler, keeps a list of their connections and moves the listening
 * socket when the coupler's network settings change. A networkRestart signal from the coupler
 * starts a timer, after which the connections are dropped and the socket is replaced if its
 * address or port differs. The m_server pointer is filled from construction on, so address() and
 * port() can use it before listen().
 */
#include "sim/SimServer.h"

#include "sim/SimConnection.h"
#include "sim/SimCoupler.h"

#include <QTimer>

#include <algorithm>

namespace tarvek::sim {

SimServer::SimServer(SimCoupler& device, QObject* parent) : QObject(parent), m_device(device) {
    adopt(std::make_unique<QTcpServer>());
    // The wait lets the reply to the request that caused the restart go out before its connection
    // drops. The delay is read when the signal arrives, and the timer dies with this object.
    connect(&m_device, &SimCoupler::networkRestart, this,
            [this] { QTimer::singleShot(networkRestartDelayMs, this, &SimServer::restartNetwork); });
}

SimServer::~SimServer() {
    closeConnections();
}

// Assigning destroys the previous server and its signal connections, so newConnection must be
// connected for each new one.
void SimServer::adopt(std::unique_ptr<QTcpServer> server) {
    m_server = std::move(server);
    connect(m_server.get(), &QTcpServer::newConnection, this, &SimServer::onNewConnection);
}

namespace {
bool isEveryAddress(const QHostAddress& a) {
    return a == QHostAddress::Any || a == QHostAddress::AnyIPv4 || a == QHostAddress::AnyIPv6;
}
} // namespace

bool SimServer::listen(const QHostAddress& address, quint16 port) {
    if (!m_server->listen(address, port))
        return false;
    // Port 0 is resolved by now, so serverPort() gives the real one. An every-address listener has
    // no single address to state, hence the configured ip.
    m_device.setReachableAt(isEveryAddress(address) ? m_device.settings.ip : address.toString(),
                            m_server->serverPort());
    m_device.logLine(
        QStringLiteral("Modbus TCP listening on %1:%2").arg(address.toString()).arg(m_server->serverPort()));
    return true;
}

void SimServer::onNewConnection() {
    // One signal can stand for several waiting clients, so the queue is emptied.
    while (QTcpSocket* socket = m_server->nextPendingConnection()) {
        auto* connection = new SimConnection(socket, m_device, partialFrameTimeoutMs, splitGapMs, this);
        m_connections.push_back(connection);
        connect(connection, &SimConnection::finished, this, [this](SimConnection* c) {
            m_connections.erase(std::remove(m_connections.begin(), m_connections.end(), c),
                                m_connections.end());
            // The connection is still inside its own signal here, so it can't be deleted at once.
            c->deleteLater();
        });
    }
}

void SimServer::closeConnections() {
    // The list is moved out first: a finished signal during abort() then edits the empty member,
    // not the vector being walked.
    auto connections = std::move(m_connections);
    m_connections.clear();
    for (SimConnection* c : connections) {
        c->abort();
        c->deleteLater();
    }
}

void SimServer::restartNetwork() {
    m_device.logLine(QStringLiteral("network restart: dropping %1 connection(s)").arg(m_connections.size()));
    closeConnections();
    const QHostAddress current = m_server->serverAddress();
    // A server on every address stays there, and only its port can change.
    const QHostAddress wanted = isEveryAddress(current) ? current : QHostAddress(m_device.settings.ip);
    const quint16 wantedPort = quint16(m_device.settings.port);
    // With nothing to move, the listener stays open and clients can reconnect at once.
    if (wanted == current && wantedPort == m_server->serverPort())
        return;
    // Move only when the new address can be had; otherwise stay where we are.
    auto next = std::make_unique<QTcpServer>();
    // Binds before the old server closes. From 5020 to 5021, for example, both listen for a
    // moment; if 5021 is taken, 5020 goes on serving.
    if (!next->listen(wanted, wantedPort)) {
        m_device.logLine(QStringLiteral("cannot listen on %1:%2 (%3); still listening on %4:%5")
                             .arg(wanted.toString())
                             .arg(wantedPort)
                             .arg(next->errorString())
                             .arg(current.toString())
                             .arg(m_server->serverPort()));
        return;
    }
    m_server->close();
    adopt(std::move(next));
    m_device.logLine(
        QStringLiteral("Modbus TCP now listening on %1:%2").arg(wanted.toString()).arg(wantedPort));
}

} // namespace tarvek::sim
