// Sending one firmware packet (0x56) with connection recovery: a first attempt on the open
// connection; when it is refused, silent or fails, a fresh connection and one more attempt.

#include "coupler/Tarvek.h"

#include "common/Errors.h"
#include "common/Log.h"
#include "link/ModbusClientImpl.h"

#include <QCoro/QCoroTimer>

#include <chrono>

namespace tarvek {

namespace {
bool isAck(const QByteArray& reply) {
    // Byte 1 carries the verdict. A reply shorter than two bytes counts as a refusal, as does one
    // with zero there.
    return reply.size() >= 2 && reply[1] != 0;
}

// One 0x56 request whose deadline lies just beyond the attempt's own limit, so the attempt's
// limit and its recovery (reconnect, retry) always come first.
ModbusResult sendPage(ModbusClientImpl& client, const QByteArray& packet, int attemptMs) {
    return client.executeFunctionWithin(ModbusClient::fcUpdateFirmware, packet,
                                        attemptMs + Tarvek::firmwareDeadlineGraceMs);
}

// The coupler object died while a packet was under way.
[[noreturn]] void gone() {
    throw TarvekException(QStringLiteral("The coupler object was destroyed"));
}
} // namespace

// Drops the link, waits reconnectPauseMs and connects again. It also returns normally when no
// connection came about, so callers test isConnected and client afterwards.
QCoro::Task<void> Tarvek::reconnectForFirmware() {
    // This copy of the flag lives in the coroutine's frame and stays readable after the coupler is
    // destroyed. It has to be tested after a co_await before a member is touched.
    const std::shared_ptr<bool> alive = m_alive;
    disconnect();
    QCoro::Task<void> pause = QCoro::sleepFor(std::chrono::milliseconds(reconnectPauseMs));
    co_await std::move(pause);
    if (!*alive)
        gone();
    QCoro::Task<void> connecting = _connect();
    co_await std::move(connecting);
    if (!*alive)
        gone();
}

// Sends the packet up to three times: once on the open connection, once after a reconnect when the
// first reply is missing or a refusal, and once more when either of these ends in an exception
// other than a timeout. The packet and the callback are taken by value, so they last across the
// suspensions.
QCoro::Task<QByteArray> Tarvek::updateFirmware(QByteArray packet,
                                               std::function<void(const QString&)> onProgress) {
    const std::shared_ptr<bool> alive = m_alive;
    const auto progress = [&onProgress](const char* text) {
        if (onProgress)
            onProgress(QString::fromLatin1(text));
    };

    QCoro::Task<void> connecting = _connect();
    co_await std::move(connecting);
    if (!*alive)
        gone();
    // No connection at the start is answered with a refusal; a reconnect that fails later is
    // thrown instead.
    if (!isConnected || !client)
        co_return QByteArray(2, '\0'); // reads as NACK

    std::exception_ptr failure;
    try {
        progress("Starting firmware update...");
        // Starts as a refusal, so a timeout, which leaves it unchanged, takes the same retry path
        // as a device that answered with zero in byte 1.
        QByteArray reply(2, '\0');
        const ModbusResult firstRequest = sendPage(*client, packet, firstAttemptMs);
        auto firstRequestInTime = firstRequest.withTimeout(firstAttemptMs);
        const auto first = co_await firstRequestInTime;
        if (!*alive)
            gone();
        if (first)
            reply = *first;
        else
            diagLog(
                QStringLiteral("First firmware update attempt timed out - will retry after reconnection"));
        if (isAck(reply)) {
            diagLog(QStringLiteral("First firmware update attempt successful"));
            co_return reply;
        }

        diagLog(QStringLiteral(
            "First firmware update attempt failed - performing disconnect/reconnect/retry sequence"));
        progress("Reconnecting and retrying...");
        auto reconnectForFirmwareTask = reconnectForFirmware();
        co_await reconnectForFirmwareTask;
        if (!isConnected || !client) {
            diagLog(QStringLiteral("Failed to reconnect for firmware update retry"));
            // Thrown inside the try, so it is caught below and one more reconnect is tried before
            // the caller sees this error.
            throw TarvekException(QStringLiteral("Failed to reconnect for firmware update retry"));
        }

        progress("Performing firmware update...");
        const ModbusResult secondRequest = sendPage(*client, packet, retryAttemptMs);
        auto secondRequestInTime = secondRequest.withTimeout(retryAttemptMs);
        const auto second = co_await secondRequestInTime;
        if (!*alive)
            gone();
        if (!second)
            throw FirmwareTimeoutException(QStringLiteral("Firmware update failed after retry"));
        diagLog(QStringLiteral("Second firmware update attempt completed"));
        // Returned whatever it holds, a refusal included, so the caller still has to look at byte
        // 1.
        co_return *second;
    } catch (...) {
        failure = std::current_exception();
    }

    // Recovery (no co_await inside a handler, so it runs here).
    if (!*alive)
        std::rethrow_exception(failure);
    diagLog(QStringLiteral("Error in updateFirmware: ") + errorText(failure));
    try {
        // Rethrown just to sort it by type: a timeout of the second attempt goes straight to the
        // caller, everything else continues with the recovery.
        std::rethrow_exception(failure);
    } catch (const FirmwareTimeoutException&) {
        throw;
    } catch (...) {
    }

    progress("Error occurred, attempting recovery...");
    auto reconnectForFirmwareTask2 = reconnectForFirmware();
    co_await reconnectForFirmwareTask2;
    // The caller gets the error that started the recovery, not a new one about the reconnect.
    if (!isConnected || !client)
        std::rethrow_exception(failure);

    diagLog(QStringLiteral("Recovery reconnection successful - final attempt"));
    progress("Retrying firmware update...");
    try {
        const ModbusResult lastRequest = sendPage(*client, packet, retryAttemptMs);
        auto lastRequestInTime = lastRequest.withTimeout(retryAttemptMs);
        const auto last = co_await lastRequestInTime;
        if (!*alive)
            gone();
        if (!last)
            throw FirmwareTimeoutException(QStringLiteral("Final firmware update attempt timed out"));
        // As with the second attempt, the reply is not tested for a refusal here.
        co_return *last;
    } catch (const std::exception& e) {
        diagLog(QStringLiteral("Final firmware update attempt failed: ") + errorText(e));
        throw;
    }
}

} // namespace tarvek
