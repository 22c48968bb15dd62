/*
 * Reads text commands from local socket clients and carries them out on the coupler. listen() has
 * to succeed before a client can connect; from then on signal handlers feed complete lines to
 * run(), which returns the answer text without its newline. run() can also be called directly,
 * without a socket. Nothing is kept between commands, so clients share only the coupler's state.
 */
#include "sim/SimControl.h"

#include "sim/SimCoupler.h"

#include <QLocalServer>
#include <QLocalSocket>

namespace tarvek::sim {

SimControl::SimControl(SimCoupler& device, QObject* parent) : QObject(parent), m_device(device) {}

SimControl::~SimControl() = default;

bool SimControl::listen(const QString& path, QString* error) {
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    // A socket file left by an earlier process would make listen() fail with the address in use.
    QLocalServer::removeServer(path);
    if (!m_server->listen(path)) {
        if (error)
            *error = m_server->errorString();
        return false;
    }
    connect(m_server, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = m_server->nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                // One readyRead may bring several lines or only part of one; an unfinished line
                // stays buffered in the socket until its newline arrives.
                while (socket->canReadLine()) {
                    const QString line = QString::fromUtf8(socket->readLine()).trimmed();
                    if (line.isEmpty())
                        continue;
                    socket->write((run(line) + QLatin1Char('\n')).toUtf8());
                }
            });
        }
    });
    return true;
}

QString SimControl::run(const QString& line) {
    m_device.logLine(QStringLiteral("control: ") + line);
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QString command = words.value(0).toLower();
    const auto number = [&words](int i, bool* ok) { return words.value(i).toInt(ok); };
    try {
        if (command == QLatin1String("ping") && words.size() == 1)
            return QStringLiteral("ok");
        bool slotOk = false, channelOk = false;
        // value() gives an empty string for a missing word, so toInt() fails and the flag stays
        // false; short commands thus reach the usage text.
        const int slot = number(1, &slotOk);
        const int channel = number(2, &channelOk);
        if (command == QLatin1String("set") && words.size() == 4 && slotOk && channelOk) {
            bool ok = false;
            const double value = words[3].toDouble(&ok);
            if (!ok)
                return QStringLiteral("error: '%1' is not a number").arg(words[3]);
            m_device.pinInput(slot, channel, value);
            return QStringLiteral("ok");
        }
        if (command == QLatin1String("fault") && words.size() == 4 && slotOk && channelOk) {
            m_device.setStatusFault(slot, channel, words[3]);
            return QStringLiteral("ok");
        }
        if (command == QLatin1String("clear") && (words.size() == 3 || words.size() == 4) && slotOk &&
            channelOk) {
            if (!m_device.clearStatusFault(slot, channel, words.value(3)))
                return QStringLiteral("error: slot %1 channel %2 has no such fault").arg(slot).arg(channel);
            return QStringLiteral("ok");
        }
    } catch (const std::exception& e) {
        // The coupler throws for a slot or channel it lacks; the reason becomes the answer and
        // does not escape into the event loop.
        return QStringLiteral("error: ") + QString::fromUtf8(e.what());
    }
    return QStringLiteral(
        "error: unknown command (set SLOT CHANNEL VALUE, fault SLOT CHANNEL under|over|break, "
        "clear SLOT CHANNEL [KIND], ping)");
}

} // namespace tarvek::sim
