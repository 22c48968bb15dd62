#include "link/ModbusClientImpl.h"

#include "common/Log.h"
#include "link/Exceptions.h"

#include <QCoreApplication>
#include <QMetaObject>

Q_LOGGING_CATEGORY(lcModbusClientImpl, "ModbusClientImpl", QtInfoMsg)

namespace tarvek {

namespace {
const QByteArray kEmptyRequest(8, '\0');
}

// ---- typed operations -------------------------------------------------------------------------

ModbusResult ModbusClient::checkedWrite(int functionCode, const QByteArray& block, int maxLength) {
    if (block.isEmpty() || block.size() > maxLength)
        return ModbusResult::failed(std::make_exception_ptr(ModbusAmountException()));
    return executeFunction(functionCode, block);
}

ModbusResult ModbusClient::requestSlotIDs() { return executeFunction(fcSlotIds, kEmptyRequest); }
ModbusResult ModbusClient::writeCouplerCfg(const QByteArray& block) { return checkedWrite(fcWriteCouplerCfg, block, 256); }
ModbusResult ModbusClient::readCouplerCfg() { return executeFunction(fcReadCouplerCfg, kEmptyRequest); }
ModbusResult ModbusClient::writeIOSlotsCfg(const QByteArray& block) { return checkedWrite(fcWriteIoSlotsCfg, block, 1024); }
ModbusResult ModbusClient::readIOSlotsCfg() { return executeFunction(fcReadIoSlotsCfg, kEmptyRequest); }
ModbusResult ModbusClient::writeModbusAddrTable(const QByteArray& table) { return checkedWrite(fcWriteAddrTable, table, 1024); }
ModbusResult ModbusClient::readModbusAddrTable() { return executeFunction(fcReadAddrTable, kEmptyRequest); }
ModbusResult ModbusClient::writeUpdateFirmware(const QByteArray& packet) { return executeFunction(fcUpdateFirmware, packet); }
ModbusResult ModbusClient::requestSystemStatus() { return executeFunction(fcSystemStatus, kEmptyRequest); }

// ---- client -----------------------------------------------------------------------------------

ModbusClientImpl::ModbusClientImpl(std::unique_ptr<TcpConnector> c) : connector(std::move(c)) {
    connector->onResponse = [this](int fc, const QByteArray& payload) { _onConnectorData(fc, payload); };
    connector->onError = [this](const QString& error, const QString& st) { _onConnectorError(error, st); };
    connector->onClose = [this] { _onConnectorClose(); };
    connector->_unitId = 1;
}

ModbusClientImpl::~ModbusClientImpl() {
    *m_alive = false;
    connector->onResponse = nullptr;
    connector->onError = nullptr;
    connector->onClose = nullptr;
    // Nobody may be left waiting for a result that can no longer come.
    failAll(QString::fromLatin1(ModbusConnectException::closedMessage));
}

QCoro::Task<void> ModbusClientImpl::connect() {
    m_deadReason.clear();
    co_await connector->connect();
}

QCoro::Task<void> ModbusClientImpl::close() { co_await connector->close(); }

ModbusResult ModbusClientImpl::executeFunction(int functionCode, const QByteArray& data) {
    ResponseHandler handler = [functionCode](ModbusResult& result, int received, const QByteArray& payload) {
        if (received == functionCode + 128)
            result.fail(exceptionForCode(payload.isEmpty() ? 0 : quint8(payload[0])));
        else
            result.complete(payload);
    };
    return _executeFunctionImpl(functionCode, data, std::move(handler));
}

ModbusResult ModbusClientImpl::_executeFunctionImpl(int functionCode, const QByteArray& data,
                                                    ResponseHandler handler) {
    if (!m_deadReason.isEmpty())
        return ModbusResult::failed(std::make_exception_ptr(ModbusConnectException(m_deadReason)));

    const PendingKey key{functionCode};
    ModbusResult result;
    if (locks.count(key)) {
        waitingQueue.push_back(Request{functionCode, data, std::move(handler), result});
        consoleLine(QStringLiteral("waiting queue length %1 key %2").arg(waitingQueue.size()).arg(key.toString()));
        return result;
    }
    lock(key);
    if (!_sendData(functionCode, QByteArray(data))) {
        locks.erase(key);
        result.fail(std::make_exception_ptr(ModbusConnectException()));
        return result;
    }
    pendingCallbacks[key] = PendingCallback{result, std::move(handler)};
    consoleLine(QStringLiteral("lock ") + key.toString());
    return result;
}

bool ModbusClientImpl::_sendData(int functionCode, const QByteArray& data) {
    return connector->write(functionCode, data);
}

void ModbusClientImpl::lock(const PendingKey& key) {
    std::weak_ptr<bool> alive = m_alive;
    locks[key] = CompletionSignal{[this, alive] {
        if (alive.expired() || !*alive.lock())
            return;
        if (!waitingQueue.empty()) {
            Request next = std::move(waitingQueue.front());
            waitingQueue.pop_front();
            _sendNext(std::move(next));
        }
    }};
}

void ModbusClientImpl::fire(CompletionSignal signal) {
    // Like the caller's continuation, the queue is served from the event loop.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(signal.onFire), Qt::QueuedConnection);
}

void ModbusClientImpl::_sendNext(Request request) {
    const PendingKey key{request.functionCode};
    if (!m_deadReason.isEmpty()) {
        request.result.fail(std::make_exception_ptr(ModbusConnectException(m_deadReason)));
        return;
    }
    if (locks.count(key)) {
        waitingQueue.push_front(std::move(request));
        qCDebug(lcModbusClientImpl).noquote()
            << QStringLiteral("enqueue %1 key %2").arg(waitingQueue.size()).arg(key.toString());
        return;
    }
    lock(key);
    if (!_sendData(request.functionCode, QByteArray(request.data))) {
        locks.erase(key);
        request.result.fail(std::make_exception_ptr(ModbusConnectException()));
        return;
    }
    pendingCallbacks[key] = PendingCallback{request.result, std::move(request.handler)};
    qCDebug(lcModbusClientImpl).noquote() << QStringLiteral("lock ") + key.toString();
}

void ModbusClientImpl::_onConnectorData(int functionCode, const QByteArray& payload) {
    const PendingKey key{functionCode & 0x7F};
    auto pending = pendingCallbacks.find(key);
    if (pending != pendingCallbacks.end()) {
        PendingCallback callback = std::move(pending->second);
        pendingCallbacks.erase(pending);
        callback.respond(functionCode, payload);
    }
    auto signal = locks.find(key);
    qCDebug(lcModbusClientImpl).noquote() << QStringLiteral("unlock ") + key.toString();
    if (signal != locks.end()) {
        CompletionSignal s = std::move(signal->second);
        locks.erase(signal);
        fire(std::move(s));
    }
}

void ModbusClientImpl::_onConnectorClose() { failAll(QString::fromLatin1(ModbusConnectException::closedMessage)); }

void ModbusClientImpl::_onConnectorError(const QString& error, const QString&) {
    const QString message = QStringLiteral("Connector Error: ") + error;
    diagLog(message);
    failAll(message);
}

void ModbusClientImpl::failAll(const QString& message) {
    m_deadReason = message;
    auto pendings = std::move(pendingCallbacks);
    pendingCallbacks.clear();
    auto queued = std::move(waitingQueue);
    waitingQueue.clear();
    locks.clear();
    for (auto& [key, callback] : pendings)
        callback.result.fail(std::make_exception_ptr(ModbusConnectException(message)));
    for (auto& request : queued)
        request.result.fail(std::make_exception_ptr(ModbusConnectException(message)));
}

} // namespace tarvek
