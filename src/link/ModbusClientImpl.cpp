/*
 * Sends requests over one connector and matches replies to them by function code. A code with a
 * request in flight is locked; another request with that code waits in the shared queue, and a
 * reply releases the lock and lets the front of the queue go out. A sent request sits in
 * pendingCallbacks with its deadline until a reply, a timeout or the end of the connection settles
 * it. The failure paths meet in failAll, which keeps the first error so that later requests fail
 * at once until connect() clears it.
 */
#include "link/ModbusClientImpl.h"

#include "common/Log.h"
#include "link/Exceptions.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <limits>
#include <optional>

Q_LOGGING_CATEGORY(lcModbusClientImpl, "ModbusClientImpl", QtInfoMsg)
Q_LOGGING_CATEGORY(lcModbusRequests, "tarvek.requests", QtInfoMsg)

namespace tarvek {

namespace {
const QByteArray kEmptyRequest(8, '\0');
}

// ---- typed operations -------------------------------------------------------------------------

ModbusResult ModbusClient::checkedWrite(int functionCode, const QByteArray& block, int maxLength) {
    // A block of the wrong size fails before the queue or the connection is touched: with a limit
    // of 256, 256 bytes pass and 257 do not.
    if (block.isEmpty() || block.size() > maxLength)
        return ModbusResult::failed(std::make_exception_ptr(ModbusAmountException()));
    return executeFunction(functionCode, block);
}

ModbusResult ModbusClient::requestSlotIDs() {
    return executeFunction(fcSlotIds, kEmptyRequest);
}
ModbusResult ModbusClient::writeCouplerCfg(const QByteArray& block) {
    return checkedWrite(fcWriteCouplerCfg, block, 256);
}
ModbusResult ModbusClient::readCouplerCfg() {
    return executeFunction(fcReadCouplerCfg, kEmptyRequest);
}
ModbusResult ModbusClient::writeIOSlotsCfg(const QByteArray& block) {
    return checkedWrite(fcWriteIoSlotsCfg, block, 1024);
}
ModbusResult ModbusClient::readIOSlotsCfg() {
    return executeFunction(fcReadIoSlotsCfg, kEmptyRequest);
}
ModbusResult ModbusClient::writeModbusAddrTable(const QByteArray& table) {
    return checkedWrite(fcWriteAddrTable, table, 1024);
}
ModbusResult ModbusClient::readModbusAddrTable() {
    return executeFunction(fcReadAddrTable, kEmptyRequest);
}
ModbusResult ModbusClient::writeUpdateFirmware(const QByteArray& packet) {
    return executeFunction(fcUpdateFirmware, packet);
}
ModbusResult ModbusClient::requestSystemStatus() {
    return executeFunction(fcSystemStatus, kEmptyRequest);
}

// ---- client -----------------------------------------------------------------------------------

ModbusClientImpl::ModbusClientImpl(std::unique_ptr<TcpConnector> c)
    : connector(std::move(c)), m_deadlineTimer(std::make_unique<QTimer>()) {
    // The connector's handlers hold a bare this, which is why the destructor takes them out again.
    connector->onResponse = [this](int fc, const QByteArray& payload) { _onConnectorData(fc, payload); };
    connector->onError = [this](const QString& error, const QString& st) { _onConnectorError(error, st); };
    connector->onClose = [this] { _onConnectorClose(); };
    connector->_unitId = 1;
    // Single shot, because startDeadline and onDeadlineTimer arm it anew for whichever deadline is
    // next.
    m_deadlineTimer->setSingleShot(true);
    m_deadlineTimer->setTimerType(Qt::PreciseTimer);
    QObject::connect(m_deadlineTimer.get(), &QTimer::timeout, m_deadlineTimer.get(),
                     [this] { onDeadlineTimer(); });
}

ModbusClientImpl::~ModbusClientImpl() {
    *m_alive = false;
    // Timer and callbacks are silenced before the results fail, so neither the connector nor the
    // owner is called from a client that is going away.
    m_deadlineTimer->stop();
    onConnectionLost = nullptr;
    connector->onResponse = nullptr;
    connector->onError = nullptr;
    connector->onClose = nullptr;
    // Nobody may be left waiting for a result that can no longer come.
    failAll(QString::fromLatin1(ModbusConnectException::closedMessage));
}

QCoro::Task<void> ModbusClientImpl::connect() {
    // Forgets how the previous connection ended; otherwise each request on the new one would fail
    // with the old error, and a new loss would not be reported.
    m_deadReason.clear();
    m_deadError = nullptr;
    m_closedByUser = false;
    m_lostReported = false;
    auto connectTask = connector->connect(connectTimeoutMs);
    co_await connectTask;
}

QCoro::Task<void> ModbusClientImpl::close() {
    // Closing on purpose is not a lost connection, and no deadline may fire while it closes.
    m_closedByUser = true;
    m_deadlineTimer->stop();
    auto closeTask = connector->close();
    co_await closeTask;
}

ModbusResult ModbusClientImpl::executeFunction(int functionCode, const QByteArray& data) {
    // A negative deadline stands for requestTimeoutMs.
    return executeFunctionWithin(functionCode, data, -1);
}

ModbusResult ModbusClientImpl::executeFunctionWithin(int functionCode, const QByteArray& data,
                                                     int deadlineMs) {
    // The reply path settles the client before it calls the handler, so the caller resumes at once.
    ResponseHandler handler = [functionCode](ModbusResult& result, int received, const QByteArray& payload) {
        // An exception reply carries the request's code plus 128: 0x49 (73) comes back as 0xC9
        // (201), with the exception code in the first payload byte.
        if (received == functionCode + 128)
            result.failNow(exceptionForCode(payload.isEmpty() ? 0 : quint8(payload[0])));
        else
            result.completeNow(payload);
    };
    return _executeFunctionImpl(functionCode, data, std::move(handler), deadlineMs);
}

ModbusResult ModbusClientImpl::_executeFunctionImpl(int functionCode, const QByteArray& data,
                                                    ResponseHandler handler, int deadlineMs) {
    // The stored error comes first, so a request made after a timeout still fails with the
    // timeout's own type.
    if (m_deadError)
        return ModbusResult::failed(m_deadError);
    if (!m_deadReason.isEmpty())
        return ModbusResult::failed(std::make_exception_ptr(ModbusConnectException(m_deadReason)));

    const PendingKey key{functionCode};
    ModbusResult result;
    if (locks.count(key)) {
        waitingQueue.push_back(Request{functionCode, data, std::move(handler), result, deadlineMs});
        qCDebug(lcModbusRequests).noquote()
            << QStringLiteral("waiting queue length %1 key %2").arg(waitingQueue.size()).arg(key.toString());
        return result;
    }
    lock(key);
    // A failed write has to give the lock back, or later requests with this code would queue
    // behind a reply that never comes. No pending entry exists yet, so only the result is failed.
    if (!_sendData(functionCode, data)) {
        locks.erase(key);
        result.fail(std::make_exception_ptr(ModbusConnectException()));
        return result;
    }
    // A reference, not a copy: startDeadline must set the deadline in the map's own entry.
    PendingCallback& pending = pendingCallbacks[key] = PendingCallback{result, std::move(handler)};
    startDeadline(pending, deadlineMs);
    qCDebug(lcModbusRequests).noquote() << QStringLiteral("lock ") + key.toString();
    return result;
}

// A deadline of -1 takes requestTimeoutMs, where zero or less means none; a deadline of 0 passed
// explicitly is a real one and expires at the next timer event.
void ModbusClientImpl::startDeadline(PendingCallback& pending, int deadlineMs) {
    const int ms = deadlineMs >= 0 ? deadlineMs : requestTimeoutMs;
    if (ms <= 0 && deadlineMs < 0)
        return; // no deadline for this client
    pending.deadline = QDeadlineTimer(std::max(ms, 0), Qt::PreciseTimer);
    // The timer stays armed for the earliest deadline; a later one is picked up when it fires.
    if (!m_deadlineTimer->isActive() || m_deadlineTimer->remainingTime() > ms)
        m_deadlineTimer->start(std::max(ms, 0));
}

// Fires for the earliest deadline once armed, even if that request has been answered since. With
// requests due at 100 and 250 ms and the first answered at 40, the timer fires at 100, finds
// nothing expired and starts again for the remaining 150.
void ModbusClientImpl::onDeadlineTimer() {
    // The request whose deadline passed first names the error.
    std::optional<PendingKey> expired;
    qint64 expiredAt = 0;
    qint64 next = -1;
    for (const auto& [key, pending] : pendingCallbacks) {
        if (pending.deadline.isForever())
            continue;
        const qint64 left = pending.deadline.remainingTime();
        if (left <= 0) {
            // remainingTime() is 0 for any expired deadline, so the absolute time is needed to
            // tell which passed first.
            const qint64 at = pending.deadline.deadlineNSecs();
            if (!expired || at < expiredAt) {
                expired = key;
                expiredAt = at;
            }
        } else if (next < 0 || left < next) {
            next = left;
        }
    }
    if (!expired) {
        // QTimer takes an int, so a longer wait is capped and simply checked again. With no
        // deadline left, the timer stays off.
        if (next >= 0)
            m_deadlineTimer->start(int(std::min<qint64>(next, std::numeric_limits<int>::max())));
        return;
    }
    const ModbusTimeoutException error(expired->functionCode);
    diagLog(error.message + QStringLiteral(", closing the connection"));
    // The socket goes first (no handler of the connector runs after this), then every result
    // fails with the same error, then the owner hears of it.
    connector->abort();
    // Passing the typed error rather than its text makes later requests fail with
    // ModbusTimeoutException too.
    failAll(std::make_exception_ptr(error));
    connectionLost(error.message);
}

void ModbusClientImpl::connectionLost(const QString& reason) {
    // One report per connection: if a socket error is followed by a close, only the error is
    // passed on. connect() resets both flags.
    if (m_closedByUser || m_lostReported)
        return;
    m_lostReported = true;
    if (onConnectionLost) {
        const auto notify = onConnectionLost; // the callee may replace the callback
        notify(reason);
    }
}

bool ModbusClientImpl::_sendData(int functionCode, const QByteArray& data) {
    return connector->write(functionCode, data);
}

void ModbusClientImpl::lock(const PendingKey& key) {
    std::weak_ptr<bool> alive = m_alive;
    // Firing sends at most one request, the front of the queue, whatever its code. The weak
    // pointer and its flag turn a signal that outlives the client into a no-op.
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

void ModbusClientImpl::_sendNext(Request request) {
    const PendingKey key{request.functionCode};
    if (m_deadError) {
        request.result.fail(m_deadError);
        return;
    }
    if (!m_deadReason.isEmpty()) {
        request.result.fail(std::make_exception_ptr(ModbusConnectException(m_deadReason)));
        return;
    }
    // The freed code need not be the one the front request needs. If 0x51 was answered while 0x50
    // is still busy, a waiting 0x50 goes back to the front, keeping its place until the next
    // signal.
    if (locks.count(key)) {
        waitingQueue.push_front(std::move(request));
        qCDebug(lcModbusClientImpl).noquote()
            << QStringLiteral("enqueue %1 key %2").arg(waitingQueue.size()).arg(key.toString());
        return;
    }
    lock(key);
    if (!_sendData(request.functionCode, request.data)) {
        locks.erase(key);
        request.result.fail(std::make_exception_ptr(ModbusConnectException()));
        return;
    }
    PendingCallback& pending = pendingCallbacks[key] =
        PendingCallback{request.result, std::move(request.handler)};
    startDeadline(pending, request.deadlineMs);
    qCDebug(lcModbusClientImpl).noquote() << QStringLiteral("lock ") + key.toString();
}

void ModbusClientImpl::_onConnectorData(int functionCode, const QByteArray& payload) {
    // Clearing the high bit leads an exception reply back to its request: 201 & 0x7F is 73.
    const PendingKey key{functionCode & 0x7F};
    // The client is settled first (request taken out, code released, next queued request
    // written), then the caller's result is completed, which resumes its coroutine right here:
    // nothing of this client is touched after that (the caller may even drop the client).
    std::optional<PendingCallback> callback;
    auto pending = pendingCallbacks.find(key);
    if (pending != pendingCallbacks.end()) {
        callback.emplace(std::move(pending->second));
        pendingCallbacks.erase(pending);
        // With others still pending the timer keeps running; if it then fires too early,
        // onDeadlineTimer rearms it.
        if (pendingCallbacks.empty())
            m_deadlineTimer->stop();
    }
    auto signal = locks.find(key);
    qCDebug(lcModbusClientImpl).noquote() << QStringLiteral("unlock ") + key.toString();
    if (signal != locks.end()) {
        // Moved out and erased before firing, because onFire may send a request with the same
        // code, which places a new lock under this key.
        CompletionSignal s = std::move(signal->second);
        locks.erase(signal);
        s.onFire(); // serves the queue once, at once
    }
    if (callback)
        callback->respond(functionCode, payload);
}

void ModbusClientImpl::_onConnectorClose() {
    const QString message = QString::fromLatin1(ModbusConnectException::closedMessage);
    failAll(message);
    // Has no effect after close(), where the end of the connection was asked for.
    connectionLost(QStringLiteral("The coupler closed the connection"));
}

void ModbusClientImpl::_onConnectorError(const QString& error, const QString&) {
    const QString message = QStringLiteral("Connector Error: ") + error;
    diagLog(message);
    failAll(message);
    connectionLost(message);
}

void ModbusClientImpl::failAll(const QString& message) {
    m_deadReason = message;
    failAll(std::make_exception_ptr(ModbusConnectException(message)));
}

void ModbusClientImpl::failAll(std::exception_ptr error) {
    // The first error wins: a close that follows a timeout does not replace it.
    if (!m_deadError)
        m_deadError = error;
    m_deadlineTimer->stop();
    // The maps are emptied before any result is failed: whatever runs on a failure finds the
    // client settled.
    auto pendings = std::move(pendingCallbacks);
    // A moved-from container has no guaranteed content, hence the explicit clear.
    pendingCallbacks.clear();
    auto queued = std::move(waitingQueue);
    waitingQueue.clear();
    // The locks are dropped without firing, so no queued request is sent on a connection that has
    // ended.
    locks.clear();
    for (auto& [key, callback] : pendings)
        callback.result.fail(error);
    for (auto& request : queued)
        request.result.fail(error);
}

} // namespace tarvek
