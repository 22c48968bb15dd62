#pragma once
// One Modbus TCP connection of the simulated coupler: cuts request frames out of the stream,
// lets the coupler answer them, and sends the replies with the fault switches applied (delay,
// split into two segments, connection dropped after N frames).

#include <QByteArray>
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTcpSocket>
#include <QTimer>

#include <deque>

namespace tarvek::sim {

class SimCoupler;

class SimConnection : public QObject {
    Q_OBJECT
public:
    // Longest request data the coupler takes (a write of up to 1024 bytes).
    static constexpr int maxRequestData = 1024;

    SimConnection(QTcpSocket* socket, SimCoupler& device, int partialFrameTimeoutMs, int splitGapMs,
                  QObject* parent = nullptr);
    ~SimConnection() override;

    QString peer() const { return m_peer; }
    // Closes at once; nothing more is sent.
    void abort();

Q_SIGNALS:
    void finished(SimConnection* self);

private:
    void onReadyRead();
    void processFrames();
    void close(const QString& why);
    void queueReply(const QByteArray& frame);
    void pump();

    struct Outgoing {
        QByteArray bytes;
        qint64 dueMs = 0;
    };

    QPointer<QTcpSocket> m_socket;
    SimCoupler& m_device;
    QString m_peer;
    QByteArray m_buffer;
    int m_frames = 0;
    int m_unsent = 0;             // replies dropped because the client had gone
    bool m_closing = false;       // no more requests are read
    bool m_closeWhenSent = false; // close once the queued replies are out
    int m_splitGapMs;
    std::deque<Outgoing> m_out;
    QTimer m_pumpTimer;
    QTimer m_partialTimer;
    QElapsedTimer m_clock;
};

} // namespace tarvek::sim
