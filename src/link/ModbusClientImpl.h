#pragma once
#include "link/ModbusClient.h"
#include "link/TcpConnector.h"

#include <QLoggingCategory>

#include <deque>
#include <functional>
#include <map>
#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcModbusClientImpl)

namespace tarvek {

// The client: one outstanding request per function code, a shared waiting queue, no time
// limits of its own and no retries.
class ModbusClientImpl : public ModbusClient {
public:
    explicit ModbusClientImpl(std::unique_ptr<TcpConnector> connector);
    ~ModbusClientImpl() override;

    QCoro::Task<void> connect() override;
    QCoro::Task<void> close() override;
    ModbusResult executeFunction(int functionCode, const QByteArray& data) override;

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
    ModbusResult _executeFunctionImpl(int functionCode, const QByteArray& data, ResponseHandler handler);
    void _sendNext(Request request);
    bool _sendData(int functionCode, const QByteArray& data);
    void lock(const PendingKey& key);
    void fire(CompletionSignal signal);
    void failAll(const QString& message);

    // Set once the connection has closed or failed; later requests fail at once with it.
    QString m_deadReason;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tarvek
