#pragma once
// The page-by-page firmware transfer behind the progress dialog, without widgets: it walks the
// image in 240-byte pages through Tarvek::updateFirmware, resends a refused page up to three
// times, keeps the dialog's state (progress, status line, success, error) and runs the
// 10-second start watchdog. A dialog shows the state on changed() and acts on finished().
//
// Typical use by a dialog:
//   auto* s = new FirmwareUpdateSession(coupler, bytes, dialog);
//   connect(s, &FirmwareUpdateSession::changed, dialog, &Dialog::rebuild);
//   connect(s, &FirmwareUpdateSession::finished, dialog, [..] { if (s->isSuccess()) onComplete(); });
//   s->start();              // when the dialog is first shown
//   s->close();              // when the dialog is closed (also before deleting the session)

#include <QByteArray>
#include <QObject>
#include <QString>
#include <QTimer>

#include <QCoro/QCoroTask>

#include <memory>

namespace tarvek {

class Tarvek;

// Its status texts are the window's (translated there); the tool loads no catalogue, so it prints
// them in English.
class FirmwareUpdateSession : public QObject {
    Q_OBJECT
public:
    static constexpr int pageSize = 240;
    static constexpr int defaultMaxRetries = 3;
    // Time limits (named so tests can shorten them).
    static constexpr int defaultHandshakeTimeoutMs = 10000; // start watchdog
    static constexpr int defaultStartDelayMs = 500;         // pause before the first page
    static constexpr int defaultRebootWaitMs = 2000;        // wait after the last page

    // The coupler must outlive the session.
    FirmwareUpdateSession(Tarvek& coupler, QByteArray firmware, QObject* parent = nullptr);
    ~FirmwareUpdateSession() override;

    int handshakeTimeoutMs = defaultHandshakeTimeoutMs;
    int startDelayMs = defaultStartDelayMs;
    int rebootWaitMs = defaultRebootWaitMs;

    // The dialog's state.
    double progress() const { return m_progress; }            // 0..1, share of pages acknowledged
    QString statusMessage() const { return m_statusMessage; } // "Initializing update..." at first
    bool isSuccess() const { return m_isSuccess; }
    bool hasError() const { return m_hasError; }
    int totalPages() const { return m_totalPages; } // computed by the constructor
    int currentPage() const { return m_currentPage; }
    int packetSize() const { return m_packetSize; }
    int retryCount() const { return m_retryCount; }
    int maxRetries() const { return m_maxRetries; }
    const QByteArray& firmware() const { return m_firmware; }

    // Whether the dialog is still shown (true from start() until close()).
    bool isShown() const { return m_shown; }
    // Whether the transfer is over (finished() has been emitted).
    bool isFinished() const { return m_finished; }

    // Starts the transfer (_startUpdate); once only, later calls do nothing.
    void start();
    // The dialog was closed: the loop stops before the next page (the request in flight is left
    // to finish) and the watchdog is cancelled. The state no longer changes after this.
    void close();

Q_SIGNALS:
    // Any field of the state changed.
    void changed();
    // The transfer is over. isSuccess(): every page was acknowledged, the coupler was disconnected
    // and its slots emptied, and the reboot wait has passed (time to run onComplete). hasError():
    // the update failed (the dialog shows "Close", which runs onClose). Neither: closed early.
    void finished();

private:
    static QCoro::Task<void> _startUpdate(FirmwareUpdateSession* self, std::shared_ptr<bool> alive);
    static QCoro::Task<void> _performUpdate(FirmwareUpdateSession* self, std::shared_ptr<bool> alive);
    void onHandshakeTimeout();
    void setStatus(const QString& message, bool error);
    void finish();

    Tarvek& m_coupler;
    QByteArray m_firmware;
    double m_progress = 0.0;
    QString m_statusMessage = tr("Initializing update...");
    bool m_isSuccess = false;
    bool m_hasError = false;
    int m_totalPages = 0;
    int m_currentPage = 0;
    int m_packetSize = 0;
    int m_retryCount = 0;
    int m_maxRetries = defaultMaxRetries;
    QTimer m_handshakeTimer;
    bool m_started = false;
    bool m_shown = false;
    bool m_finished = false;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace tarvek
