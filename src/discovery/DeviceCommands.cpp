/*
 * Sends multicast commands addressed to one coupler's MAC and listens for datagrams that come
 * back. The two factory-reset commands share sendResetCommand and differ only in their ResetPhase;
 * it sends from each address that works and ends its wait at the first reply. The blink command
 * stops at the first address that works and listens for the full time. Interface, socket and
 * message-building failures are logged or skipped, and the caller sees them only as an empty
 * result or 0.
 */
#include "discovery/DeviceCommands.h"

#include "common/Log.h"
#include "common/OneShot.h"
#include "discovery/NetworkInterfaces.h"
#include "discovery/PreciseSleep.h"
#include "discovery/UdpProtocol.h"
#include "discovery/UdpSockets.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <memory>
#include <vector>

namespace tarvek {

namespace {

const QByteArray commandPayload(1, char(1));

// A failed listing gives an empty list, so the callers carry on as if the machine had no
// interfaces.
QList<NetworkInterfaceInfo> interfacesOrNone(const QString& logPrefix) {
    try {
        return listNetworkInterfaces();
    } catch (const std::exception& e) {
        diagLog(logPrefix + QStringLiteral("Error listing network interfaces: ") +
                QString::fromUtf8(e.what()));
    } catch (...) {
        diagLog(logPrefix + QStringLiteral("Error listing network interfaces"));
    }
    return {};
}

// The texts that tell the two factory-reset commands apart in the log.
struct ResetPhase {
    // Goes into the message as its command number; the other fields affect only the log.
    int command;
    QString start;
    QString foundSuffix;
    QString socketCreated;
    QString commandSent;
    bool logCommandBytes;
    // Placed between the address and the error text when an address cannot be used.
    QString failedSuffix;
    QString ackReceived;
    bool logAckBytes;
    QString complete;
};

// The function-local static is built on first use and lives until the program ends.
// sendResetCommand and its socket handlers keep a reference to it across a suspension, so a
// temporary would not do here.
const ResetPhase& initialPhase() {
    static const ResetPhase p{udp::factoryResetInitial,
                              QStringLiteral("\n[FACTORY RESET] Starting initial factory reset sequence"),
                              QStringLiteral(" network interfaces"),
                              QStringLiteral("[FACTORY RESET] Socket created on interface "),
                              QStringLiteral("[FACTORY RESET] Initial reset command sent from "),
                              true,
                              QString(),
                              QStringLiteral("[FACTORY RESET] Received acknowledgment:"),
                              true,
                              QStringLiteral("[FACTORY RESET] Initial reset sequence complete\n")};
    return p;
}

const ResetPhase& finalPhase() {
    static const ResetPhase p{udp::factoryResetFinal,
                              QStringLiteral("[FACTORY RESET] Starting final factory reset sequence"),
                              QStringLiteral(" network interfaces for final reset"),
                              QStringLiteral("[FACTORY RESET] Final reset socket created on interface "),
                              QStringLiteral("[FACTORY RESET] Final reset command sent from "),
                              false,
                              QStringLiteral(" for final reset"),
                              QStringLiteral("[FACTORY RESET] Received final acknowledgment:"),
                              false,
                              QStringLiteral("[FACTORY RESET] Final reset sequence complete\n")};
    return p;
}

QString target() {
    return QStringLiteral("[FACTORY RESET] - Target: %1:%2")
        .arg(QLatin1String(udp::multicastGroup))
        .arg(udp::devicePort);
}

// The MAC is taken by value because the coroutine frame must own it; the phase may be a reference
// only because both phases are statics.
QCoro::Task<QByteArray> sendResetCommand(QByteArray mac, int ackWaitMs, const ResetPhase& phase) {
    diagLog(phase.start);
    diagLog(QStringLiteral("[FACTORY RESET] Target device MAC: ") + macToText(mac));
    const QList<NetworkInterfaceInfo> interfaces = interfacesOrNone(QStringLiteral("[FACTORY RESET] "));
    diagLog(QStringLiteral("[FACTORY RESET] Found ") + QString::number(interfaces.size()) +
            phase.foundSuffix);

    QByteArray command;
    try {
        // Built once, before a socket is opened: if building throws, nothing is sent and the
        // caller gets the same empty result as after a wait without a reply.
        command = generateMulticastMessage(commandPayload, phase.command, mac);
    } catch (const std::exception& e) {
        diagLog(QStringLiteral("[FACTORY RESET] Cannot build the command: ") + QString::fromUtf8(e.what()));
        co_return QByteArray();
    }

    // One result for all sockets: each handler captures a copy, and the first to receive a
    // datagram completes it for the single wait below.
    OneShot<QByteArray> ack;
    const QHostAddress group = udp::groupAddress();
    std::vector<std::unique_ptr<QUdpSocket>> sockets;
    for (const NetworkInterfaceInfo& iface : interfaces) {
        for (const QHostAddress& address : iface.addresses) {
            const QString addr = address.toString();
            auto socket = std::make_unique<QUdpSocket>();
            QString error;
            // An address that cannot be bound is logged and skipped, so one bad interface does not
            // stop the command from leaving through the others.
            if (!bindShared(*socket, address, udp::commandPort, &error)) {
                diagLog(QStringLiteral("[FACTORY RESET] Failed to bind on ") + addr + phase.failedSuffix +
                        ": " + error);
                continue;
            }
            diagLog(phase.socketCreated + iface.name + " (" + addr + ")");
            QUdpSocket* s = socket.get();
            // The first datagram that comes back is the acknowledgement; neither its sender nor
            // its content is examined here.
            QObject::connect(s, &QUdpSocket::readyRead, s, [s, ack, &phase]() mutable {
                // One readyRead signal can stand for several datagrams, so the queue is emptied on
                // each call.
                while (s->hasPendingDatagrams()) {
                    const QNetworkDatagram d = s->receiveDatagram();
                    if (!d.isValid())
                        break;
                    // Later datagrams are still taken off the queue but neither logged nor allowed
                    // to replace the first.
                    if (ack.isDone())
                        continue;
                    diagLog(phase.ackReceived);
                    diagLog(QStringLiteral("[FACTORY RESET] - From: ") + d.senderAddress().toString() + ":" +
                            QString::number(d.senderPort()));
                    if (phase.logAckBytes)
                        diagLog(QStringLiteral("[FACTORY RESET] - Response bytes: ") +
                                bytesToHexList(d.data()));
                    ack.complete(d.data());
                }
            });
            // On failure the socket has not been moved into the list yet, so it is destroyed at
            // the end of this pass, together with its handler.
            if (!prepareMulticastSend(*s, iface, address, &error) ||
                !sendDatagram(*s, command, group, udp::devicePort, &error)) {
                diagLog(QStringLiteral("[FACTORY RESET] Failed to bind on ") + addr + phase.failedSuffix +
                        ": " + error);
                continue;
            }
            diagLog(phase.commandSent + addr + ":");
            if (phase.logCommandBytes)
                diagLog(QStringLiteral("[FACTORY RESET] - Command bytes: ") + bytesToHexList(command));
            diagLog(target());
            // The list keeps the socket open after the loop; if it were destroyed here, no reply
            // could arrive on it.
            sockets.push_back(std::move(socket));
        }
    }

    // The limit covers all sockets together and starts after the last send. With no usable address
    // nothing can complete the result, and the wait runs to its end.
    auto ackInTime = ack.withTimeout(ackWaitMs);
    const std::optional<QByteArray> received = co_await ackInTime;
    sockets.clear();
    diagLog(phase.complete);
    // An acknowledgement without any bytes looks the same to the caller as none at all.
    co_return received.value_or(QByteArray());
}

} // namespace

QCoro::Task<int> sendBlinkLedCommand(QByteArray mac, int waitMs) {
    const QList<NetworkInterfaceInfo> interfaces = interfacesOrNone(QStringLiteral("[BLINK LED] "));
    diagLog(QStringLiteral("[BLINK LED] Target device MAC: ") + macToText(mac));
    QByteArray command;
    try {
        command = generateMulticastMessage(commandPayload, udp::identify, mac);
    } catch (const std::exception& e) {
        diagLog(QStringLiteral("[BLINK LED] Cannot build the command: ") + QString::fromUtf8(e.what()));
        co_return 0;
    }
    const QHostAddress group = udp::groupAddress();
    for (const NetworkInterfaceInfo& iface : interfaces) {
        for (const QHostAddress& address : iface.addresses) {
            auto socket = std::make_unique<QUdpSocket>();
            QUdpSocket* s = socket.get();
            // Shared between the handler, which sets it, and the coroutine, which reads it after
            // the wait.
            auto heard = std::make_shared<bool>(false);
            QObject::connect(s, &QUdpSocket::readyRead, s, [s, heard] {
                while (s->hasPendingDatagrams()) {
                    if (!s->receiveDatagram().isValid())
                        break;
                    *heard = true;
                }
            });
            // The steps run in this order and stop at the first that fails, so nothing is sent
            // from a socket that is not bound and prepared.
            if (!bindShared(*s, address, udp::commandPort, nullptr) ||
                !prepareMulticastSend(*s, iface, address, nullptr) ||
                !sendDatagram(*s, command, group, udp::devicePort, nullptr))
                continue; // the next address
            // The command leaves through this one address only.
            auto wait = preciseSleep(std::chrono::milliseconds(waitMs));
            // Suspending lets the event loop deliver readyRead. A reply does not shorten this
            // wait: with the default 3000 ms, one that arrives after 50 ms is still reported only
            // at the end.
            co_await wait;
            socket.reset();
            co_return *heard ? 1 : 0;
        }
    }
    // Reached without any waiting, when there are no addresses or each of them failed.
    co_return 0;
}

// Completes with the bytes of the reply, which the caller has to judge, since any datagram that
// reaches one of the sockets counts.
QCoro::Task<QByteArray> sendFactoryResetCommand(QByteArray mac, int ackWaitMs) {
    return sendResetCommand(std::move(mac), ackWaitMs, initialPhase());
}

QCoro::Task<QByteArray> sendFactoryResetFinalCommand(QByteArray mac, int ackWaitMs) {
    return sendResetCommand(std::move(mac), ackWaitMs, finalPhase());
}

} // namespace tarvek
