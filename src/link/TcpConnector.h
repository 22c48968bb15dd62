#pragma once
// Modbus TCP transport: frames requests with the application header and cuts response
// frames out of the byte stream.

#include "link/ModbusConnector.h"

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QTcpSocket>

#include <QCoro/QCoroTask>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcTcpConnector)

namespace tarvek {

class TcpConnector : public ModbusConnector {
public:
    TcpConnector(QString address, int port);
    ~TcpConnector() override;

    QString address;
    int port = 502;
    int transactionCounter = 0;
    int _unitId = 0;
    QTcpSocket* socket = nullptr;
    QByteArray receiveBuffer;

    // Opens the connection within timeoutMs (zero or negative: no limit of its own). Throws
    // SocketError on failure, ConnectTimeoutError when the limit passed first (the attempt is
    // abandoned and its socket closed).
    QCoro::Task<void> connect(int timeoutMs = 0);
    // Builds and sends one frame.
    // Returns false when there is no open connection to write to.
    bool write(int functionCode, const QByteArray& payload);
    // Closes the socket, waiting for the close, then destroys it.
    QCoro::Task<void> close();
    // Drops the connection at once; no callback runs for it (the caller reports what happened).
    void abort();

    // The frame cutter, fed with every chunk the socket delivers.
    void _onData(const QByteArray& chunk);

    static constexpr int headerLength = 8; // MBAP header (7) + function code

private:
    void destroySocket();
    bool m_failed = false;
    // Cleared by the destructor: a response handler may drop the whole client (and this
    // connector with it) while the frame cutter is still on the stack.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tarvek
