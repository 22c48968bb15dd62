/*
 * Plays the coupler's UDP side: it answers discovery requests and acts out the two-step factory
 * reset. Datagrams enter through onDatagram, which filters by header, length and MAC and passes
 * them to answerDiscovery or onCommand. A reset moves m_phase from idle to waitingForRestart, then
 * through sendRestartNotices to waitingForFinal, and back to idle on the final command or when the
 * window runs out. Two timers drive the steps that no datagram triggers. Settings and status are
 * read from the shared device for each reply.
 */
#include "sim/udp/SimUdpDevice.h"

#include "discovery/NetworkInterfaces.h"
#include "discovery/UdpProtocol.h"
#include "discovery/UdpSockets.h"
#include "sim/udp/DiscoveryReply.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>

#include <limits>

namespace tarvek::sim {

namespace {
// The interface that holds the address, as the listener needs it.
std::optional<NetworkInterfaceInfo> interfaceOf(const QHostAddress& address) {
    for (const NetworkInterfaceInfo& iface : allSystemInterfaces()) {
        if (iface.addresses.contains(address)) {
            // The copy is narrowed to the one address, so the listener does not see the
            // interface's other addresses.
            NetworkInterfaceInfo one = iface;
            one.addresses = {address};
            return one;
        }
    }
    return std::nullopt;
}

QString peer(const QNetworkDatagram& d) {
    return d.senderAddress().toString() + QLatin1Char(':') + QString::number(d.senderPort());
}
} // namespace

// Only connects the timers; no socket is opened until start is called.
SimUdpDevice::SimUdpDevice(SimDevice& device, SimUdpOptions options, QObject* parent)
    : QObject(parent), m_device(device), m_options(std::move(options)) {
    m_restartTimer.setSingleShot(true);
    m_finalWindow.setSingleShot(true);
    m_restartTimer.setTimerType(Qt::PreciseTimer);
    m_finalWindow.setTimerType(Qt::PreciseTimer);
    connect(&m_restartTimer, &QTimer::timeout, this, &SimUdpDevice::sendRestartNotices);
    connect(&m_finalWindow, &QTimer::timeout, this, [this] {
        // The window matters only while the final command is still awaited, so a timeout in
        // another phase changes nothing.
        if (m_phase == ResetPhase::waitingForFinal) {
            m_phase = ResetPhase::idle;
            log(QStringLiteral("udp: no final factory reset command came; back to normal operation"));
        }
    });
}

SimUdpDevice::~SimUdpDevice() = default;

bool SimUdpDevice::start(QString* error) {
    // Stopping first makes a repeated start begin with no listener, no running timer and an idle
    // phase.
    stop();
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    // Without a valid MAC, mac() is empty and no command could ever match this device, so start
    // refuses.
    if (udpreply::macBytes(m_device.settings.mac).isEmpty())
        return fail(QStringLiteral("the MAC '%1' is not aa:bb:cc:dd:ee:ff").arg(m_device.settings.mac));
    const std::optional<NetworkInterfaceInfo> iface = interfaceOf(m_options.address);
    if (!iface)
        return fail(
            QStringLiteral("no network interface has the address %1").arg(m_options.address.toString()));
    // Held locally until every step has succeeded; on failure it is destroyed and m_listener stays
    // null, which the send methods check.
    auto listener = std::make_unique<MulticastListener>();
    QString why;
    // The steps run in this order and stop at the first that fails, so why describes that step.
    if (!listener->bind(*iface, m_options.address, udp::devicePort, &why) ||
        !listener->joinGroup(udp::groupAddress(), &why) ||
        !prepareMulticastSend(*listener->unicastSocket(), *iface, m_options.address, &why))
        return fail(QStringLiteral("UDP on %1:%2: %3")
                        .arg(m_options.address.toString())
                        .arg(udp::devicePort)
                        .arg(why));
    listener->start([this](const QNetworkDatagram& d) { onDatagram(d); });
    m_listener = std::move(listener);
    log(QStringLiteral("udp: listening on %1:%2 (interface %3), group %4")
            .arg(m_options.address.toString())
            .arg(udp::devicePort)
            .arg(iface->name, QLatin1String(udp::multicastGroup)));
    return true;
}

// Abandons a reset in progress without touching the device's settings. It may be called when
// nothing is running.
void SimUdpDevice::stop() {
    m_restartTimer.stop();
    m_finalWindow.stop();
    m_phase = ResetPhase::idle;
    if (m_listener) {
        m_listener->close();
        m_listener.reset();
    }
}

// Cuts the simulated power cycle short. It takes effect only between an accepted initial command
// and the restart notices, and the timer is stopped so that it does not fire as well.
void SimUdpDevice::powerCycleNow() {
    if (m_phase != ResetPhase::waitingForRestart)
        return;
    m_restartTimer.stop();
    sendRestartNotices();
}

// Parsed from the settings at each call, so a changed MAC applies to the next datagram.
QByteArray SimUdpDevice::mac() const {
    return udpreply::macBytes(m_device.settings.mac);
}

void SimUdpDevice::log(const QString& line) {
    m_device.logLine(line);
}

void SimUdpDevice::onDatagram(const QNetworkDatagram& d) {
    const QByteArray data = d.data();
    // The length test comes first because the two bytes read here and below must exist. quint8
    // keeps bytes above 0x7F from comparing as negative numbers.
    if (data.size() < 2 || quint8(data[0]) != udp::header)
        return;
    const int code = quint8(data[1]);
    if (data.size() == udp::discoveryRequestLength && code == udp::discovery) {
        // Addressed to every coupler (six 0xFF) or to this one.
        const QByteArray target = data.mid(2, udp::macLength);
        if (target == QByteArray(udp::macLength, char(0xFF)) || target == mac())
            answerDiscovery(d);
        // A discovery request for another coupler ends here too and is not tried as a command.
        return;
    }
    // Commands carry the target's MAC; other couplers' commands, replies and notices that the
    // group loops back are not for this device.
    if (data.size() != udp::commandLength || data.mid(2, udp::macLength) != mac())
        return;
    onCommand(code, d);
}

void SimUdpDevice::answerDiscovery(const QNetworkDatagram& d) {
    // Counted before the fault switch, so unanswered requests are included.
    ++m_discoveryRequests;
    if (m_options.ignoreDiscoveryRequests > 0) {
        // With a count of 2, the first two requests stay unanswered and the third gets a reply.
        // The count is used up in m_options, so stop and start do not bring it back.
        if (m_options.ignoreDiscoveryRequests != std::numeric_limits<int>::max()) // "all" stays all
            --m_options.ignoreDiscoveryRequests;
        log(QStringLiteral("udp: discovery request from %1 left unanswered (fault switch)").arg(peer(d)));
        return;
    }
    // The reply goes to the multicast group, not to the sender, whose address only appears in the
    // log.
    sendToGroup(
        udpreply::encode(m_device.settings, m_device.status()),
        QStringLiteral("discovery reply to request from %1 (as %2)").arg(peer(d), m_device.settings.ip));
}

// Runs the reset procedure. Each command is counted on arrival, even when a fault switch leaves it
// unanswered or its code refuses it.
void SimUdpDevice::onCommand(int command, const QNetworkDatagram& d) {
    switch (command) {
    case udp::identify:
        ++m_identifyCommands;
        log(QStringLiteral("udp: identify from %1: blinking the LED").arg(peer(d)));
        acknowledge(d, 1, command);
        return;
    case udp::factoryResetInitial: {
        ++m_initialCommands;
        if (m_options.ignoreInitial) {
            log(QStringLiteral("udp: factory reset (initial) from %1 left unanswered (fault switch)")
                    .arg(peer(d)));
            return;
        }
        // Without a fault switch the answer is 1, which accepts. Any other code is still sent, but
        // m_phase and the timers stay as they were.
        const int ack = m_options.initialAckCode.value_or(1);
        acknowledge(d, ack, command);
        if (ack != 1) {
            log(QStringLiteral("udp: factory reset (initial) from %1 refused with %2").arg(peer(d)).arg(ack));
            return;
        }
        // Accepted in every phase: a repeated initial command starts the delay again, and one that
        // arrives while the final command is awaited goes back to waiting for the restart. The
        // window is stopped so it cannot expire during the new cycle.
        m_phase = ResetPhase::waitingForRestart;
        m_finalWindow.stop();
        m_restartTimer.start(m_options.restartAfterMs);
        log(QStringLiteral("udp: factory reset (initial) from %1 accepted; simulated power cycle, restart "
                           "notice in %2 ms")
                .arg(peer(d))
                .arg(m_options.restartAfterMs));
        return;
    }
    case udp::factoryResetFinal: {
        ++m_finalCommands;
        // The final command counts only after the restart notices and before the window closes;
        // earlier or later it is answered with 0 and the phase is kept.
        if (m_phase != ResetPhase::waitingForFinal) {
            log(QStringLiteral("udp: factory reset (final) from %1 while not waiting for it: answered 0")
                    .arg(peer(d)));
            acknowledge(d, 0, command);
            return;
        }
        // Leaving the phase before the fault switch is checked means an ignored final command also
        // ends the procedure; sending it again is answered with 0.
        m_phase = ResetPhase::idle;
        m_finalWindow.stop();
        if (m_options.ignoreFinal) {
            log(QStringLiteral("udp: factory reset (final) from %1 left unanswered (fault switch)")
                    .arg(peer(d)));
            return;
        }
        const int ack = m_options.finalAckCode.value_or(1);
        // Only code 1 restores the settings, and it does so before the acknowledgement goes out.
        // Another code is sent back with the settings unchanged.
        if (ack == 1) {
            ++m_factoryResets;
            m_device.restoreFactorySettings();
        }
        log(QStringLiteral("udp: factory reset (final) from %1: answered %2%3")
                .arg(peer(d))
                .arg(ack)
                .arg(ack == 1 ? QStringLiteral(", factory settings restored") : QString()));
        acknowledge(d, ack, command);
        return;
    }
    default:
        return; // restart notices of other couplers and unknown codes
    }
}

// Answers the sender's own address and port with two bytes, the code and then the command it
// belongs to. An accepted identify is thus 1 followed by the identify code. A failed send is only
// logged.
void SimUdpDevice::acknowledge(const QNetworkDatagram& to, int code, int command) {
    if (!m_listener || !m_listener->unicastSocket())
        return;
    QByteArray ack;
    ack.append(char(code & 0xFF)).append(char(command & 0xFF));
    QString error;
    if (!sendDatagram(*m_listener->unicastSocket(), ack, to.senderAddress(), quint16(to.senderPort()),
                      &error))
        log(QStringLiteral("udp: cannot acknowledge to %1: %2").arg(peer(to), error));
}

void SimUdpDevice::sendRestartNotices() {
    if (m_phase != ResetPhase::waitingForRestart)
        return;
    // From here a final command is accepted. With the notice count at 0 the loop sends nothing,
    // but the phase changes and the window opens all the same.
    m_phase = ResetPhase::waitingForFinal;
    QByteArray notice = generateMulticastMessage(QByteArray(1, char(1)), udp::restartNotice, mac());
    for (int i = 0; i < m_options.restartNotices; ++i)
        sendToGroup(notice, QStringLiteral("restart notice"));
    // Started after the notices are sent, so the time for the final command runs from the last of
    // them.
    m_finalWindow.start(m_options.finalWindowMs);
}

// Used for discovery replies and restart notices. A failed send is logged and not returned, so the
// reset procedure goes on regardless.
void SimUdpDevice::sendToGroup(const QByteArray& data, const QString& what) {
    if (!m_listener || !m_listener->unicastSocket())
        return;
    QString error;
    if (sendDatagram(*m_listener->unicastSocket(), data, udp::groupAddress(), udp::devicePort, &error))
        log(QStringLiteral("udp: sent %1 (%2 bytes) to %3:%4")
                .arg(what)
                .arg(data.size())
                .arg(QLatin1String(udp::multicastGroup))
                .arg(udp::devicePort));
    else
        log(QStringLiteral("udp: cannot send %1: %2").arg(what, error));
}

} // namespace tarvek::sim
