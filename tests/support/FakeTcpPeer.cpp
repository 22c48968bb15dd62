/*
 * Accepts connections on a loopback port chosen by the system and adds whatever they send to one
 * shared buffer, then passes each chunk to the test's callback. Replies and closing go to the
 * newest connection only and do nothing when there is none.
 */
#include "FakeTcpPeer.h"

#include <QHostAddress>

namespace testsupport {

FakeTcpPeer::FakeTcpPeer(QObject* parent) : QObject(parent) {
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (auto* s = m_server.nextPendingConnection()) {
            ++m_connections;
            // A later connection takes over as the target of send(), while earlier sockets still
            // feed m_received.
            m_client = s;
            connect(s, &QTcpSocket::readyRead, this, [this, s] {
                const QByteArray chunk = s->readAll();
                m_received += chunk;
                // Called after the buffer has grown, so the callback already finds this chunk in
                // received().
                if (onData)
                    onData(chunk);
            });
            // Once the socket is deleted, the QPointer m_client becomes null, which the checks in
            // the other methods rely on.
            connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        }
    });
}

FakeTcpPeer::~FakeTcpPeer() {
    if (m_client)
        m_client->abort();
}

quint16 FakeTcpPeer::port() const {
    return m_server.serverPort();
}

void FakeTcpPeer::send(const QByteArray& bytes) {
    if (m_client) {
        m_client->write(bytes);
        m_client->flush();
    }
}

void FakeTcpPeer::closeClient() {
    if (m_client)
        m_client->disconnectFromHost();
}

void FakeTcpPeer::abortClient() {
    if (m_client)
        m_client->abort();
}

QByteArray FakeTcpPeer::frame(quint8 functionCode, const QByteArray& payload, quint16 transactionId,
                              quint8 unitId) {
    QByteArray f;
    const int length = payload.size() + 2;
    f.append(char(transactionId >> 8)).append(char(transactionId & 0xFF));
    f.append(char(0)).append(char(0));
    f.append(char(length >> 8)).append(char(length & 0xFF));
    f.append(char(unitId)).append(char(functionCode));
    f.append(payload);
    return f;
}

} // namespace testsupport
