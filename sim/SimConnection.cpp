/*
 * Serves one client of the simulated coupler: received bytes gather in a buffer, are cut into
 * frames, and each accepted request goes to the device, whose reply is queued and written when
 * due. The device is shared by reference and supplies the fault settings, the log and the
 * counters. A connection ends in two ways: close() drops what is queued, while the drop and close
 * faults let the queue drain first. m_closing stops further requests in both cases.
 */
#include "sim/SimConnection.h"

#include "sim/SimCoupler.h"

#include "link/Mbap.h"

namespace tarvek::sim {

namespace {

// Names the function code for the log; which codes are really served is decided by the device's
// handle().
QString functionName(int fc) {
    switch (fc) {
    case 0x01:
        return QStringLiteral("read coils");
    case 0x02:
        return QStringLiteral("read discrete inputs");
    case 0x03:
        return QStringLiteral("read holding registers");
    case 0x04:
        return QStringLiteral("read input registers");
    case 0x05:
        return QStringLiteral("write single coil");
    case 0x06:
        return QStringLiteral("write single register");
    case 0x0F:
        return QStringLiteral("write multiple coils");
    case 0x10:
        return QStringLiteral("write multiple registers");
    case 0x49:
        return QStringLiteral("slot IDs");
    case 0x50:
        return QStringLiteral("write system block");
    case 0x51:
        return QStringLiteral("read system block");
    case 0x52:
        return QStringLiteral("write I/O configuration");
    case 0x53:
        return QStringLiteral("read I/O configuration");
    case 0x54:
        return QStringLiteral("write address table");
    case 0x55:
        return QStringLiteral("read address table");
    case 0x56:
        return QStringLiteral("firmware packet");
    case 0x57:
        return QStringLiteral("system status");
    default:
        return QStringLiteral("unknown function");
    }
}

} // namespace

SimConnection::SimConnection(QTcpSocket* socket, SimCoupler& device, int partialFrameTimeoutMs,
                             int splitGapMs, QObject* parent)
    : QObject(parent), m_socket(socket), m_device(device), m_splitGapMs(splitGapMs) {
    // As a child the socket is deleted together with this connection.
    socket->setParent(this);
    // Turns off the merging of small writes, which could hold back the second half of a split
    // reply.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // Kept as text because a disconnected socket no longer reports its peer, and the disconnect
    // line still needs it.
    m_peer = QStringLiteral("%1:%2").arg(socket->peerAddress().toString()).arg(socket->peerPort());
    m_clock.start();
    m_pumpTimer.setSingleShot(true);
    m_partialTimer.setSingleShot(true);
    m_partialTimer.setInterval(partialFrameTimeoutMs);
    connect(&m_pumpTimer, &QTimer::timeout, this, &SimConnection::pump);
    connect(&m_partialTimer, &QTimer::timeout, this, [this] {
        close(QStringLiteral("incomplete frame (%1 bytes) not finished in time").arg(m_buffer.size()));
    });
    connect(socket, &QTcpSocket::readyRead, this, &SimConnection::onReadyRead);
    connect(socket, &QTcpSocket::disconnected, this, [this] {
        // Nobody is left to answer: what still waits is counted and dropped.
        m_unsent += int(m_out.size());
        m_device.repliesToClosedClients += int(m_out.size());
        m_out.clear();
        m_pumpTimer.stop();
        m_device.logLine(m_peer + QStringLiteral(" disconnected") +
                         (m_unsent > 0 ? QStringLiteral(" (%1 replies not sent)").arg(m_unsent) : QString()));
        Q_EMIT finished(this);
    });
    m_device.logLine(m_peer + QStringLiteral(" connected"));
}

SimConnection::~SimConnection() = default;

void SimConnection::abort() {
    m_out.clear();
    m_closing = true;
    if (m_socket) {
        // Cutting the signals first keeps abort() from running the disconnected handler, so
        // neither the log line nor finished() follows.
        m_socket->disconnect(this);
        m_socket->abort();
    }
}

void SimConnection::onReadyRead() {
    if (!m_socket)
        return;
    // Read before the m_closing test, so bytes that arrive during closing are taken off the socket
    // and discarded.
    const QByteArray chunk = m_socket->readAll();
    if (m_closing)
        return;
    m_buffer.append(chunk);
    processFrames();
}

void SimConnection::processFrames() {
    // One read can bring several frames or a part of one; the loop takes the complete frames and
    // leaves the rest in m_buffer for the next read.
    while (!m_closing && m_buffer.size() >= MbapHeader::size) {
        const MbapParse cut = parseMbapHeader(m_buffer, MbapHeader::minLength + maxRequestData);
        if (cut.status == MbapParse::Status::badLength) {
            // The stream cannot be cut into frames any more.
            close(QStringLiteral("malformed frame: length field %1").arg(cut.header.length));
            // Returning skips the end of the function, which handles the partial-frame timer;
            // close() has already stopped it.
            return;
        }
        if (cut.status != MbapParse::Status::frameComplete)
            break;
        const MbapHeader& header = cut.header;
        const QByteArray frame = m_buffer.left(header.frameSize());
        m_buffer.remove(0, frame.size());
        ++m_frames;
        m_device.noteActivity();

        const quint8 fc = quint8(frame[MbapHeader::size]);
        const QByteArray data = frame.mid(MbapHeader::size + 1);
        const QString request = QStringLiteral("%1 0x%2 %3, %4 bytes: ")
                                    .arg(m_peer)
                                    .arg(fc, 2, 16, QLatin1Char('0'))
                                    .arg(functionName(fc))
                                    .arg(data.size());

        // A negative value turns the fault off. With 2, the first two frames are handled and the
        // third ends the connection; with 0 the first one does.
        const int dropAfter = m_device.faults.dropAfter;
        if (dropAfter >= 0 && m_frames > dropAfter) {
            m_device.logLine(request +
                             QStringLiteral("connection dropped after %1 frames (fault)").arg(dropAfter));
            // Replies still waiting (delay) go out first.
            m_closing = true;
            // pump() disconnects once the queue is empty: at once if nothing waits, otherwise on
            // the timer run that sends the last reply.
            m_closeWhenSent = true;
            m_buffer.clear();
            pump();
            break;
        }
        if (m_device.faults.closeOn.count(fc)) {
            m_device.logLine(request + QStringLiteral("connection closed unanswered (fault)"));
            m_closing = true;
            m_closeWhenSent = true;
            m_buffer.clear();
            pump();
            break;
        }
        if (!header.isModbus()) {
            m_device.logLine(request + QStringLiteral("ignored: protocol identifier is not 0"));
            // The frame has been removed and counted, but the connection stays open and the next
            // frame is handled as usual.
            continue;
        }

        const SimCoupler::Reply reply = m_device.handle(fc, data);
        QString note = reply.note;
        if (!reply.silent) {
            // The request's transaction, protocol and unit identifiers.
            MbapHeader replyHeader = header;
            // The length field counts the unit identifier as well as the PDU, so a PDU of 5 bytes
            // gives 6.
            replyHeader.length = quint16(reply.pdu.size() + 1);
            QByteArray out;
            appendMbapHeader(out, replyHeader);
            out.append(reply.pdu);
            queueReply(out);
            if (m_device.faults.delayMs > 0)
                note += QStringLiteral(", delayed %1 ms").arg(m_device.faults.delayMs);
            if (m_device.faults.split)
                note += QStringLiteral(", split");
        }
        m_device.logLine(request + note);
    }
    // A frame that has begun must go on arriving: the limit counts from the last bytes received,
    // so a healthy client whose frames come split across many reads is never cut off.
    if (m_closing || m_buffer.isEmpty())
        m_partialTimer.stop();
    else
        m_partialTimer.start();
}

void SimConnection::queueReply(const QByteArray& frame) {
    const qint64 due = m_clock.elapsed() + qMax(0, m_device.faults.delayMs);
    if (m_device.faults.split && frame.size() > 1) {
        // A reply of 9 bytes goes out as 4 and 5, the second part m_splitGapMs after the first.
        const qsizetype half = frame.size() / 2;
        m_out.push_back(Outgoing{frame.left(half), due});
        m_out.push_back(Outgoing{frame.mid(half), due + m_splitGapMs});
    } else {
        m_out.push_back(Outgoing{frame, due});
    }
    pump();
}

void SimConnection::pump() {
    while (!m_out.empty() && m_socket) {
        // Only the front entry is looked at, which keeps the byte order: a reply that is already
        // due still waits behind the second half of the one before it. The timer then calls pump()
        // again for the same entry.
        const qint64 wait = m_out.front().dueMs - m_clock.elapsed();
        if (wait > 0) {
            m_pumpTimer.start(int(wait));
            return;
        }
        if (m_socket->state() != QAbstractSocket::ConnectedState) {
            // The client has gone: nothing to write to; counted, not complained about.
            ++m_unsent;
            ++m_device.repliesToClosedClients;
            m_out.pop_front();
            continue;
        }
        m_socket->write(m_out.front().bytes);
        m_socket->flush();
        m_out.pop_front();
    }
    // Reached only with the queue drained; a reply that is not yet due returns above. Clearing the
    // flag makes the disconnect happen once, and disconnectFromHost() still lets written bytes go
    // out.
    if (m_out.empty() && m_closeWhenSent && m_socket) {
        m_closeWhenSent = false;
        m_socket->disconnectFromHost();
    }
}

void SimConnection::close(const QString& why) {
    // The first reason wins: a later call neither logs nor disconnects again.
    if (m_closing)
        return;
    m_closing = true;
    // Unlike the fault paths, this drops replies that are still waiting; bytes already handed to
    // the socket are still sent.
    m_out.clear();
    m_pumpTimer.stop();
    m_partialTimer.stop();
    if (!why.isEmpty())
        m_device.logLine(m_peer + QStringLiteral(" closing: ") + why);
    if (m_socket)
        m_socket->disconnectFromHost();
}

} // namespace tarvek::sim
