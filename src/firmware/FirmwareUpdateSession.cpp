/*
 * Drives a firmware transfer with two nested coroutines. start() launches _startUpdate, which arms
 * the watchdog, waits briefly and awaits _performUpdate; that one sends a page, waits for its
 * reply and moves on only after an acknowledgement. Two flags steer them after a suspension:
 * *alive tells whether self may still be used at all, m_shown whether the dialog is still open.
 * Unless the session is destroyed first, finish() reports the end once, whatever the outcome.
 */
#include "firmware/FirmwareUpdateSession.h"

#include "common/BackgroundTask.h"
#include "common/Errors.h"
#include "common/Log.h"
#include "coupler/Tarvek.h"
#include "firmware/UpdateFirmwarePacket.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <stdexcept>

namespace tarvek {

FirmwareUpdateSession::FirmwareUpdateSession(Tarvek& coupler, QByteArray firmware, QObject* parent)
    : QObject(parent), m_coupler(coupler), m_firmware(std::move(firmware)) {
    m_totalPages = UpdateFirmwarePacket::pagesFor(m_firmware.size());
    m_handshakeTimer.setSingleShot(true);
    // Qt's default coarse timer may be off by about 5 percent, which is half a second on the
    // 10-second limit.
    m_handshakeTimer.setTimerType(Qt::PreciseTimer);
    connect(&m_handshakeTimer, &QTimer::timeout, this, &FirmwareUpdateSession::onHandshakeTimeout);
}

// The coroutines hold their own shared_ptr to this flag, so it stays readable after the session is
// gone and tells them to stop at their next check.
FirmwareUpdateSession::~FirmwareUpdateSession() {
    *m_alive = false;
}

void FirmwareUpdateSession::start() {
    if (m_started)
        return;
    // m_shown has to be true before the coroutine starts, because the page loop and the watchdog
    // both test it. m_started is never reset, so a session serves one transfer.
    m_started = true;
    m_shown = true;
    // Runs on; the alive token guards every step after a suspension.
    runInBackground(_startUpdate(this, m_alive), QStringLiteral("Firmware update failed"));
}

void FirmwareUpdateSession::close() {
    m_shown = false;
    m_handshakeTimer.stop();
}

void FirmwareUpdateSession::setStatus(const QString& message, bool error) {
    m_statusMessage = message;
    m_hasError = error;
    Q_EMIT changed();
}

void FirmwareUpdateSession::finish() {
    if (m_finished)
        return;
    m_finished = true;
    // The outcome stays on screen: a late watchdog must not replace a failure text.
    m_handshakeTimer.stop();
    Q_EMIT finished();
}

void FirmwareUpdateSession::onHandshakeTimeout() {
    if (!m_shown || m_progress != 0.0)
        return;
    diagLog(QStringLiteral("Initial handshake timeout after 10 seconds"));
    setStatus(tr("Connection timeout. Please check device connection and try again."), true);
}

// Static, with alive passed by value: the coroutine frame keeps the flag itself and can test it
// without touching self, which may be deleted during a co_await.
QCoro::Task<void> FirmwareUpdateSession::_startUpdate(FirmwareUpdateSession* self,
                                                      std::shared_ptr<bool> alive) {
    // The watchdog runs during the start delay too: with the defaults, 500 ms of its 10,000 are
    // spent there and about 9,500 remain for the first acknowledgement.
    self->m_handshakeTimer.start(self->handshakeTimeoutMs);
    diagLog(QStringLiteral("Starting firmware update process - establishing connection"));
    self->setStatus(tr("Establishing connection..."), self->m_hasError);
    QCoro::Task<void> startDelay = QCoro::sleepFor(std::chrono::milliseconds(self->startDelayMs));
    co_await std::move(startDelay);
    if (!*alive)
        co_return;
    diagLog(QStringLiteral("Starting firmware update - connection delay complete"));

    QString failure;
    try {
        auto performUpdateTask = _performUpdate(self, alive);
        co_await performUpdateTask;
    } catch (const std::exception& e) {
        // _performUpdate turns image and page errors into status texts itself; this catches what
        // escapes it. The text is only stored here, since self must not be used before the alive
        // check below.
        failure = errorText(e);
    }
    if (!*alive)
        co_return;
    if (!failure.isEmpty()) {
        diagLog(QStringLiteral("Error in _startUpdate: ") + failure);
        if (self->m_shown)
            self->setStatus(tr("Error: ") + failure, true);
    }
    self->finish();
}

QCoro::Task<void> FirmwareUpdateSession::_performUpdate(FirmwareUpdateSession* self,
                                                        std::shared_ptr<bool> alive) {
    QString failure;
    bool allAcknowledged = false;
    int acknowledged = 0;
    try {
        const QByteArray image = self->m_firmware;
        const int total = self->m_totalPages;
        diagLog(QStringLiteral("Beginning firmware update: Total pages: %1, Total size: %2 bytes")
                    .arg(total)
                    .arg(image.size()));
        // Without this, an empty image would skip the loop and pass as complete, because 0
        // acknowledged pages would equal the total of 0.
        if (total == 0)
            throw TarvekException(QStringLiteral("The firmware image is empty"));

        int a = 0;
        while (a < total && self->m_shown) {
            self->m_currentPage = a;
            const UpdateFirmwarePacket packet = UpdateFirmwarePacket::forPage(image, a);
            self->m_packetSize = packet.dataLength;
            const QString suffix = QStringLiteral(" (Packet %1 of %2)").arg(a + 1).arg(total);
            self->setStatus(tr("Sending packet %1 of %2...").arg(a + 1).arg(total), false);
            diagLog(QStringLiteral("Sending firmware packet %1/%2 - Size: %3 bytes")
                        .arg(a + 1)
                        .arg(total)
                        .arg(packet.dataLength));

            QString pageFailure;
            bool stop = false;
            try {
                // Holds its own copy of alive, so a call that comes after the session is gone, or
                // after close(), does nothing.
                auto onProgress = [self, alive, suffix](const QString& text) {
                    if (*alive && self->m_shown)
                        self->setStatus(text + suffix, false);
                };
                QCoro::Task<QByteArray> sending =
                    self->m_coupler.updateFirmware(packet.generatePacket(), onProgress);
                const QByteArray reply = co_await std::move(sending);
                if (!*alive)
                    co_return;
                if (!self->m_shown)
                    break; // closed while the packet was under way: its reply goes unused
                // The acknowledgement is the second byte, so a shorter reply is an error and ends
                // the update instead of counting as a refusal.
                if (reply.size() < 2)
                    throw std::out_of_range(
                        QStringLiteral("Firmware packet reply of %1 byte(s) has no acknowledgement byte")
                            .arg(reply.size())
                            .toStdString());
                const bool ack = reply[1] != 0;
                diagLog(QStringLiteral("Firmware packet response: ") +
                        (ack ? QStringLiteral("ACK") : QStringLiteral("NACK")));
                if (ack) {
                    self->m_retryCount = 0;
                    diagLog(QStringLiteral("Packet %1/%2 ACK received successfully").arg(a).arg(total));
                    self->m_hasError = false;
                    // With 4 pages, acknowledging page 0 gives 0.25. The index a moves on only in
                    // this branch, so it also equals the number of pages acknowledged so far.
                    self->m_progress = double(a + 1) / double(total);
                    Q_EMIT self->changed();
                    ++a;
                } else {
                    diagLog(QStringLiteral("Packet %1/%2 NACK received - retry %3/%4")
                                .arg(a)
                                .arg(total)
                                .arg(self->m_retryCount)
                                .arg(self->m_maxRetries));
                    ++self->m_retryCount;
                    // The count was raised just above: refusals 1 to 3 leave a unchanged, so the
                    // loop sends the same page again, and the fourth gives up. An acknowledgement
                    // resets the count, so each page has its own three resends.
                    if (self->m_retryCount > defaultMaxRetries) {
                        diagLog(
                            QStringLiteral("Max retry count reached for packet %1 - update failed").arg(a));
                        self->setStatus(tr("Max retry count reached. Update failed."), true);
                        stop = true;
                    } else {
                        self->setStatus(tr("Retrying packet %1... (Attempt %2 of %3)")
                                            .arg(a + 1)
                                            .arg(self->m_retryCount)
                                            .arg(self->m_maxRetries),
                                        false);
                    }
                }
            } catch (const std::exception& e) {
                pageFailure = errorText(e);
            }
            // An exception can also arrive after the session was destroyed, so this check must
            // precede any use of self.
            if (!*alive)
                co_return;
            // Unlike a refusal, an exception is not retried: the first one ends the transfer.
            if (!pageFailure.isEmpty()) {
                diagLog(QStringLiteral("Error sending firmware packet %1: %2").arg(a + 1).arg(pageFailure));
                self->setStatus(tr("Failed to send packet %1: %2").arg(a + 1).arg(pageFailure), true);
                stop = true;
            }
            if (stop)
                break;
        }
        acknowledged = a;
        allAcknowledged = a == total;
    } catch (const std::exception& e) {
        failure = errorText(e);
    }
    if (!*alive)
        co_return;
    // Logged for every outcome as long as the session exists; a transfer closed after 2 of 5 pages
    // appears as "failed: 2 of 5 pages acknowledged".
    logDeviceWrite(QStringLiteral("firmware image (%1 pages)").arg(self->m_totalPages),
                   QStringLiteral("%1:%2").arg(self->m_coupler.ip).arg(self->m_coupler.port),
                   !failure.isEmpty() ? QStringLiteral("failed: ") + failure
                   : allAcknowledged  ? QStringLiteral("ok")
                                      : QStringLiteral("failed: %1 of %2 pages acknowledged")
                                           .arg(acknowledged)
                                           .arg(self->m_totalPages));
    if (!failure.isEmpty()) {
        diagLog(QStringLiteral("Error in _performUpdate: ") + failure);
        self->setStatus(tr("Error: ") + failure, true);
        co_return;
    }
    if (!allAcknowledged)
        co_return;

    diagLog(
        QStringLiteral("Firmware update completed successfully - total packets: %1").arg(self->m_totalPages));
    // Success is recorded before the reboot wait, but finished() follows only after it. Closing
    // the dialog during the wait does not change the result.
    self->m_progress = 1.0;
    self->m_isSuccess = true;
    self->setStatus(tr("Firmware updated successfully! Reconnecting..."), false);
    diagLog(QStringLiteral("Disconnecting from device and clearing slots"));
    self->m_coupler.disconnect();
    self->m_coupler.slots.clear();
    diagLog(QStringLiteral("Waiting for device reboot"));
    QCoro::Task<void> rebootWait = QCoro::sleepFor(std::chrono::milliseconds(self->rebootWaitMs));
    co_await std::move(rebootWait);
    if (!*alive)
        co_return;
    diagLog(QStringLiteral("Firmware update process complete - notifying listeners"));
}

} // namespace tarvek
