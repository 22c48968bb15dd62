#pragma once
// A scripted TCP peer on 127.0.0.1 for link tests: records what arrives and
// lets the test decide what to send back, in whatever segments it likes.

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace testsupport {

class FakeTcpPeer : public QObject {
    Q_OBJECT
public:
    explicit FakeTcpPeer(QObject* parent = nullptr);
    ~FakeTcpPeer() override;

    quint16 port() const;
    bool hasClient() const { return m_client && m_client->state() == QAbstractSocket::ConnectedState; }
    QByteArray received() const { return m_received; }
    void clearReceived() { m_received.clear(); }
    int connectionCount() const { return m_connections; }

    // Called for every chunk that arrives; may reply through send().
    std::function<void(const QByteArray& chunk)> onData;

    void send(const QByteArray& bytes);
    void closeClient();
    void abortClient();

    // Builds a response frame: header (transaction id, protocol 0, length, unit), function code, payload.
    static QByteArray frame(quint8 functionCode, const QByteArray& payload, quint16 transactionId = 1,
                            quint8 unitId = 1);

private:
    QTcpServer m_server;
    QPointer<QTcpSocket> m_client;
    QByteArray m_received;
    int m_connections = 0;
};

} // namespace testsupport
