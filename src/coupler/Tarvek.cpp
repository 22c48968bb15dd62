/*
 * Opens and closes the coupler's Modbus TCP connection and asks the coupler for its state.
 * getSystemStatus awaits _connect, which reports no error to its caller but leaves the outcome in
 * client, isConnected and m_lastConnectTimedOut. Both coroutines hold their own copy of m_alive
 * and check it after a wait, before they touch a member again, because the object can be destroyed
 * while they are suspended.
 */
#include "coupler/Tarvek.h"

#include "common/BackgroundTask.h"
#include "common/Errors.h"
#include "common/Log.h"
#include "link/Exceptions.h"
#include "link/ModbusClientImpl.h"
#include "link/ModbusConnection.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace tarvek {

Tarvek::Tarvek() = default;

// The flag is cleared before anything is torn down, so waiting coroutines and queued callbacks,
// which share it, see that the object is gone.
Tarvek::~Tarvek() {
    *m_alive = false;
    disconnect();
}

QCoro::Task<void> Tarvek::_connect() {
    if (client && isConnected)
        co_return;
    m_lastConnectTimedOut = false;
    const std::shared_ptr<bool> alive = m_alive;
    auto attempt = createTcpClient(ip, port);
    attempt->requestTimeoutMs = requestTimeoutMs;
    attempt->connectTimeoutMs = connectLimitMs; // whichever operation opens the connection
    // The callback is stored inside the client, so a shared pointer here would make the client own
    // itself and never be freed.
    const std::weak_ptr<ModbusClientImpl> weakAttempt = attempt;
    attempt->onConnectionLost = [this, alive, weakAttempt](const QString& reason) {
        // Runs inside the client's handlers: only flags change here; the owner's hook runs from
        // the event loop, where it may disconnect or reconnect freely.
        if (!*alive)
            return;
        // A report from a client that has since been replaced or dropped must not mark the current
        // connection as lost.
        const auto lost = weakAttempt.lock();
        if (!lost || client != lost)
            return;
        isConnected = false;
        diagLog(QStringLiteral("Connection lost: ") + reason);
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive, reason] {
                // The object may have been destroyed between queueing and running, so the flag is
                // checked a second time.
                if (*alive && onConnectionLost)
                    onConnectionLost(reason);
            },
            Qt::QueuedConnection);
    };
    // Stored before the connection is open, so that a disconnect() during the wait finds this
    // attempt and can close it.
    client = attempt;
    QString failure;
    bool timedOut = false;
    try {
        auto connectTask = attempt->connect();
        co_await connectTask;
    } catch (const ConnectTimeoutError& e) {
        failure = errorText(e);
        timedOut = true;
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!*alive)
        co_return; // the coupler object is gone; the attempt's client dies with this frame
    if (!failure.isEmpty()) {
        diagLog(QStringLiteral("Connection failed: ") + failure);
        if (client == attempt) {
            client.reset();
            isConnected = false;
            m_lastConnectTimedOut = timedOut;
        }
        co_return;
    }
    // An attempt that was overtaken by a disconnect or a newer attempt leaves things as they are.
    if (client == attempt)
        isConnected = true;
}

// Static and given the pointer by value: the coroutine keeps the client alive until closing ends,
// even when the Tarvek object is destroyed first.
QCoro::Task<void> Tarvek::closeClient(std::shared_ptr<ModbusClientImpl> c) {
    try {
        auto closeTask = c->close();
        co_await closeTask;
    } catch (const std::exception& e) {
        diagLog(QStringLiteral("Error closing connection: ") + errorText(e));
    }
}

void Tarvek::disconnect() {
    if (client) {
        client->onConnectionLost = nullptr; // closing on purpose is not a loss
        runInBackground(closeClient(std::move(client)), QStringLiteral("Error closing connection"));
    }
    client.reset();
    isConnected = false;
}

QCoro::Task<void> Tarvek::getSystemStatus() {
    const std::shared_ptr<bool> alive = m_alive;
    QCoro::Task<void> connecting = _connect(); // bounded by connectLimitMs
    co_await std::move(connecting);
    if (!*alive)
        co_return;
    if (m_lastConnectTimedOut) {
        diagLog(QStringLiteral("Connection timed out after 3 seconds."));
        status = TarvekStatus::initializing;
        failedSteps << QStringLiteral("Connection to %1 timed out").arg(ip);
    }
    // A timeout has already added its own step above, so only other failures add one here.
    if (!isConnected || !client) {
        if (!m_lastConnectTimedOut)
            failedSteps << QStringLiteral("Failed to connect to device at ") + ip;
        co_return;
    }

    try {
        const ModbusResult request = client->requestSystemStatus();
        auto requestInTime = request.withTimeout(statusLimitMs);
        const auto reply = co_await requestInTime;
        if (!*alive)
            co_return;
        QByteArray payload;
        if (!reply) {
            diagLog(QStringLiteral("System status request timed out after 1 second."));
            status = TarvekStatus::initializing;
            failedSteps << QStringLiteral("System status request timed out");
        } else {
            // An empty reply is recorded as a failed step but leaves the previous status in place.
            payload = *reply;
            if (payload.isEmpty())
                failedSteps << QStringLiteral("System status reply is empty");
        }
        if (!payload.isEmpty()) {
            // Without the cast a byte from 0x80 up could turn negative. A first byte of 2 gives
            // operationOk; 6 throws, and the handler below sets initializing and records the step.
            const int code = quint8(payload[0]);
            const auto s = statusFromCode(code);
            if (!s)
                throw TarvekException(QStringLiteral("Invalid status code: %1").arg(code));
            status = *s;
            diagLog(QStringLiteral("System status: ") + toString(status));
        }
    } catch (const std::exception& e) {
        if (!*alive)
            co_return;
        diagLog(QStringLiteral("Error getting system status: ") + errorText(e));
        status = TarvekStatus::initializing;
        failedSteps << QStringLiteral("Error getting system status: ") + errorText(e);
    }
}

} // namespace tarvek
