#include "coupler/Tarvek.h"

#include "common/Errors.h"
#include "common/Log.h"
#include "link/ModbusConnection.h"

namespace tarvek {

Tarvek& Tarvek::instance() {
    static Tarvek* coupler = new Tarvek(); // lives until the program ends
    return *coupler;
}

Tarvek::Tarvek() = default;

Tarvek::~Tarvek() {
    *m_alive = false;
    disconnect();
}

QCoro::Task<void> Tarvek::_connect() {
    if (client && isConnected)
        co_return;
    const std::shared_ptr<bool> alive = m_alive;
    auto attempt = createTcpClient(ip, port);
    client = attempt;
    QString failure;
    try {
        co_await attempt->connect();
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
        }
        co_return;
    }
    // An attempt that was overtaken by a disconnect or a newer attempt leaves things as they are.
    if (client == attempt)
        isConnected = true;
}

QCoro::Task<void> Tarvek::closeClient(std::shared_ptr<ModbusClientImpl> c) {
    try {
        co_await c->close();
    } catch (const std::exception& e) {
        diagLog(QStringLiteral("Error closing connection: ") + errorText(e));
    }
}

void Tarvek::disconnect() {
    if (client) {
        try {
            closeClient(std::move(client)); // started, not awaited
        } catch (const std::exception& e) {
            diagLog(QStringLiteral("Error closing connection: ") + errorText(e));
        }
    }
    client.reset();
    isConnected = false;
}

QCoro::Task<void> Tarvek::connectInBackground(Tarvek* self, OneShot<bool> done) {
    co_await self->_connect();
    done.complete(true);
}

QCoro::Task<void> Tarvek::getSystemStatus() {
    OneShot<bool> connected;
    connectInBackground(this, connected); // goes on in the background if the limit passes first
    const auto inTime = co_await connected.withTimeout(connectLimitMs);
    if (!inTime) {
        diagLog(QStringLiteral("Connection timed out after 3 seconds."));
        status = TarvekStatus::initializing;
    }
    if (!isConnected || !client)
        co_return;

    try {
        const ModbusResult request = client->requestSystemStatus();
        const auto reply = co_await request.withTimeout(statusLimitMs);
        QByteArray payload;
        if (!reply) {
            diagLog(QStringLiteral("System status request timed out after 1 second."));
            status = TarvekStatus::initializing;
        } else {
            payload = *reply;
        }
        if (!payload.isEmpty()) {
            const int code = quint8(payload[0]);
            const auto s = statusFromCode(code);
            if (!s)
                throw TarvekException(QStringLiteral("Invalid status code: %1").arg(code));
            status = *s;
            diagLog(QStringLiteral("System status: ") + toString(status));
        }
    } catch (const std::exception& e) {
        diagLog(QStringLiteral("Error getting system status: ") + errorText(e));
        status = TarvekStatus::initializing;
    }
}

} // namespace tarvek
