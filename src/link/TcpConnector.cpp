#include "link/TcpConnector.h"

#include "common/Log.h"
#include "common/OneShot.h"
#include "link/Exceptions.h"
#include "link/Mbap.h"
#include "link/Util.h"

#include <sys/socket.h>

Q_LOGGING_CATEGORY(lcTcpConnector, "TcpConnector", QtInfoMsg)

namespace tarvek {

TcpConnector::TcpConnector(QString addr, int p) : address(std::move(addr)), port(p) {}

TcpConnector::~TcpConnector() {
    *m_alive = false;
    destroySocket();
}

void TcpConnector::destroySocket() {
    if (!socket)
        return;
    QTcpSocket* s = std::exchange(socket, nullptr);
    s->disconnect(); // no handler of ours runs after this point
    s->abort();
    s->deleteLater();
}

void TcpConnector::abort() {
    m_failed = true;
    receiveBuffer.clear();
    destroySocket();
}

QCoro::Task<void> TcpConnector::connect(int timeoutMs) {
    destroySocket();
    m_failed = false;
    receiveBuffer.clear();
    auto* s = new QTcpSocket();
    socket = s;
    OneShot<bool> opened;

    QObject::connect(s, &QTcpSocket::connected, s, [opened]() mutable { opened.complete(true); });
    QObject::connect(s, &QTcpSocket::errorOccurred, s,
                     [this, s, opened](QAbstractSocket::SocketError err) mutable {
                         if (!opened.isDone()) {
                             opened.fail(std::make_exception_ptr(SocketError(s->errorString())));
                             return;
                         }
                         // The peer ending the stream is a close, reported through disconnected().
                         if (err == QAbstractSocket::RemoteHostClosedError || m_failed)
                             return;
                         // The first error ends the subscription: no close notice follows it.
                         m_failed = true;
                         if (onError)
                             onError(s->errorString(), QString());
                     });
    QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] { _onData(s->readAll()); });
    QObject::connect(s, &QTcpSocket::disconnected, s, [this] {
        if (!m_failed && onClose)
            onClose();
    });

    s->connectToHost(address, quint16(port));
    if (timeoutMs <= 0) {
        co_await opened;
        co_return;
    }
    auto openedInTime = opened.withTimeout(timeoutMs);
    const auto inTime = co_await openedInTime;
    if (!inTime) {
        // A host that never completes the handshake: the attempt ends here, whatever the socket's
        // own (much longer) limit says.
        if (socket == s)
            destroySocket();
        throw ConnectTimeoutError(timeoutMs);
    }
}

bool TcpConnector::write(int functionCode, const QByteArray& payload) {
    if (!socket || socket->state() != QAbstractSocket::ConnectedState || m_failed)
        return false;
    ++transactionCounter;
    MbapHeader header;
    header.transactionId = quint16(transactionCounter & 0xFFFF);
    header.length = quint16(payload.size() + 2);
    header.unitId = quint8(_unitId);
    QByteArray frame;
    frame.reserve(headerLength + payload.size());
    appendMbapHeader(frame, header);
    frame.append(char(functionCode));
    frame.append(payload);
    qCDebug(lcTcpConnector).noquote() << "SEND: " + dumpHexToString(frame);
    // Out now, not on the next round of the event loop. The frame goes to the kernel directly
    // while nothing waits in the socket's own buffer: QTcpSocket::write and flush would turn the
    // write notifier on and off for every frame, and under the GLib event dispatcher each turn
    // wakes the event loop (two more system calls per request). What the kernel does not take at
    // once, and any error, is left to the socket, which buffers the rest and reports as usual.
    qint64 sent = 0;
    if (socket->bytesToWrite() == 0) {
        const ssize_t n = ::send(int(socket->socketDescriptor()), frame.constData(), size_t(frame.size()),
                                 MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0)
            sent = n;
    }
    if (sent < frame.size()) {
        socket->write(frame.constData() + sent, frame.size() - sent);
        socket->flush();
    }
    return true;
}

QCoro::Task<void> TcpConnector::close() {
    if (!socket)
        co_return;
    QTcpSocket* s = socket;
    if (s->state() != QAbstractSocket::UnconnectedState) {
        OneShot<bool> closed;
        QObject::connect(s, &QTcpSocket::disconnected, s, [closed]() mutable { closed.complete(true); });
        s->disconnectFromHost();
        if (s->state() != QAbstractSocket::UnconnectedState) {
            // A peer that never lets go must not hold us forever.
            auto closedInTime = closed.withTimeout(3000);
            co_await closedInTime;
        }
    }
    if (socket == s)
        destroySocket();
}

void TcpConnector::_onData(const QByteArray& chunk) {
    receiveBuffer.append(chunk);
    qCDebug(lcTcpConnector).noquote() << "RECV: " + dumpHexToString(chunk);
    // A response with an empty payload is 8 bytes long: header (7) and function code.
    while (receiveBuffer.size() >= headerLength) {
        const MbapParse cut = parseMbapHeader(receiveBuffer);
        if (cut.status == MbapParse::Status::badLength) {
            // The payload would end before it starts: the stream cannot be cut any more.
            const QString why =
                QStringLiteral("Malformed response frame: length field %1 is below 2").arg(cut.header.length);
            diagLog(why + ", closing the connection");
            receiveBuffer.clear();
            m_failed = true;
            if (socket)
                socket->abort();
            if (onError)
                onError(why, QString());
            return;
        }
        if (cut.status != MbapParse::Status::frameComplete)
            return;
        const int functionCode = quint8(receiveBuffer[MbapHeader::size]);
        const QByteArray payload = receiveBuffer.mid(headerLength, cut.header.pduSize() - 1);
        receiveBuffer.remove(0, cut.header.frameSize());
        if (onResponse) {
            // The buffer is consistent before the handler runs: it may resume a caller that sends
            // the next request, closes the connection or drops the client with this connector.
            const std::shared_ptr<bool> alive = m_alive;
            const auto deliver = onResponse;
            deliver(functionCode, payload);
            if (!*alive || !socket)
                return;
        }
    }
}

} // namespace tarvek
