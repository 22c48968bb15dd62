#pragma once
#include "link/ModbusClient.h"
#include "link/TcpConnector.h"

#include <QLoggingCategory>
#include <QTimer>

#include <deque>
#include <functional>
#include <map>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcModbusClientImpl)
// The per-request lines "lock PendingKey(n)" and "waiting queue length n key PendingKey(n)" at
// debug level; off unless switched on (the tool's --verbose, QT_LOGGING_RULES).
Q_DECLARE_LOGGING_CATEGORY(lcModbusRequests)

namespace tarvek {

// The client: one outstanding request per function code, a shared waiting queue and no retries.
// Every request sent has a deadline (requestTimeoutMs from the moment its frame is written; a
// queued request's clock starts when it is sent). When a deadline passes, the request fails with
// ModbusTimeoutException, the connection is closed and everything pending or queued on it fails
// with the same error. One timer per client watches the earliest deadline.
class ModbusClientImpl : public ModbusClient {
public:
    explicit ModbusClientImpl(std::unique_ptr<TcpConnector> connector);
    ~ModbusClientImpl() override;

    // Deadline of every request in ms; zero or negative: requests wait until the connection ends.
    int requestTimeoutMs = 0;
    // Limit of connect() in ms; zero or negative: none (the socket's own).
    int connectTimeoutMs = 0;

    // Called once when the open connection is lost behind the caller's back: the peer closed it,
    // the socket failed, a reply could not be cut, or a deadline passed. Never after close().
    // Called after the client's own state is settled; it must not destroy the client.
    std::function<void(const QString& reason)> onConnectionLost;

    QCoro::Task<void> connect() override;
    QCoro::Task<void> close() override;
    ModbusResult executeFunction(int functionCode, const QByteArray& data) override;
    // As executeFunction, with a deadline of its own (ms) instead of requestTimeoutMs.
    ModbusResult executeFunctionWithin(int functionCode, const QByteArray& data, int deadlineMs);

    // The one deadline timer (for tests and diagnostics: inactive whenever nothing is pending).
    const QTimer& deadlineTimer() const { return *m_deadlineTimer; }

    // A completion signal per busy function code; firing it serves the queue once.
    struct CompletionSignal {
        std::function<void()> onFire;
    };

    std::unique_ptr<TcpConnector> connector;
    std::map<PendingKey, PendingCallback> pendingCallbacks;
    std::map<PendingKey, CompletionSignal> locks;
    std::deque<Request> waitingQueue;

    void _onConnectorData(int functionCode, const QByteArray& payload);
    void _onConnectorError(const QString& error, const QString& stackTrace);
    void _onConnectorClose();

private:
    ModbusResult _executeFunctionImpl(int functionCode, const QByteArray& data, ResponseHandler handler,
                                      int deadlineMs = -1);
    void startDeadline(PendingCallback& pending, int deadlineMs);
    void onDeadlineTimer();
    void connectionLost(const QString& reason);
    void failAll(std::exception_ptr error);
    void _sendNext(Request request);
    bool _sendData(int functionCode, const QByteArray& data);
    void lock(const PendingKey& key);
    void failAll(const QString& message);

    // Set once the connection has closed or failed; later requests fail at once with it.
    QString m_deadReason;
    std::exception_ptr m_deadError;
    bool m_closedByUser = false;
    bool m_lostReported = false;
    std::unique_ptr<QTimer> m_deadlineTimer;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tarvek
