/*
 * Drives the factory reset of one coupler as a state machine: a first command, a wait for the
 * restart notice, then one final command. An accepted first command opens the listeners and starts
 * the wait timer; a matching notice or the timer's expiry ends that wait. The two command steps
 * are coroutines that hold the object only through a QPointer, so they may outlast it. Every state
 * change goes through setState(), which ignores changes once the dialog is closed or a final state
 * is reached.
 */
#include "discovery/FactoryResetProcedure.h"

#include "common/BackgroundTask.h"
#include "common/Errors.h"
#include "common/Log.h"
#include "discovery/DeviceCommands.h"
#include "discovery/NetworkInterfaces.h"
#include "discovery/PreciseSleep.h"
#include "discovery/UdpProtocol.h"
#include "discovery/UdpSockets.h"

#include <QCoro/QCoroTimer>

#include <chrono>

namespace tarvek {

QString factoryResetStateName(FactoryResetState state) {
    switch (state) {
    case FactoryResetState::initial:
        return QStringLiteral("initial");
    case FactoryResetState::waitingForResponse:
        return QStringLiteral("waitingForResponse");
    case FactoryResetState::criticalSection:
        return QStringLiteral("criticalSection");
    case FactoryResetState::completed:
        return QStringLiteral("completed");
    case FactoryResetState::failed:
        return QStringLiteral("failed");
    }
    // Reached only by a value outside the enumeration. Without a default case, compilers can warn
    // when a new state has no name here.
    return QString();
}

FactoryResetProcedure::FactoryResetProcedure(int entryNumber, DeviceInfo device, Timings timings,
                                             QObject* parent)
    : QObject(parent), m_entryNumber(entryNumber), m_device(std::move(device)), m_timings(timings) {
    m_waitTimer.setSingleShot(true);
    m_waitTimer.setTimerType(Qt::PreciseTimer); // the 300 s wait holds to the millisecond
    connect(&m_waitTimer, &QTimer::timeout, this, &FactoryResetProcedure::onWaitTimedOut);
}

// Covers an owner that never called dispose(). After an earlier dispose() m_shown is false, so the
// closing is not logged twice.
FactoryResetProcedure::~FactoryResetProcedure() {
    if (m_shown)
        dispose();
}

void FactoryResetProcedure::start() {
    // A second call would send the initial command to the coupler again.
    if (m_started)
        return;
    m_started = true;
    diagLog(QStringLiteral("\n[FACTORY RESET] Factory reset dialog opened"));
    diagLog(QStringLiteral("[FACTORY RESET] Device info:"));
    diagLog(QStringLiteral("[FACTORY RESET] - IP: ") + m_device.ip);
    // Runs on its own; it checks after every wait whether this object still exists.
    runInBackground(_initializeSocket(QPointer<FactoryResetProcedure>(this), m_device.mac, m_timings),
                    QStringLiteral("[FACTORY RESET] The reset command failed"));
}

// Static, with the MAC and timings passed by value, because the object may be destroyed while the
// coroutine is suspended. After the co_await the object is reached only through self, which is
// then null.
QCoro::Task<void> FactoryResetProcedure::_initializeSocket(QPointer<FactoryResetProcedure> self,
                                                           QByteArray mac, Timings timings) {
    diagLog(QStringLiteral("[FACTORY RESET] Sending initial factory reset command..."));
    auto sendFactoryResetCommandTask = sendFactoryResetCommand(mac, timings.ackWaitMs);
    const QByteArray ack = co_await sendFactoryResetCommandTask;
    // Has to come before the read of ack[0]: an empty answer has no first byte.
    if (ack.isEmpty()) {
        diagLog(QStringLiteral("[FACTORY RESET] Initial command failed or timed out (empty response)"));
        if (self)
            self->setState(FactoryResetState::failed, messageInitialTimeout);
        co_return;
    }
    // Through quint8 the code is 0 to 255 even where char is signed: a byte of 0xFF is logged as
    // 255, not -1.
    const int code = quint8(ack[0]);
    diagLog(QStringLiteral("[FACTORY RESET] Initial command response code: ") + QString::number(code));
    if (code != 1) {
        if (self)
            self->setState(FactoryResetState::failed, messageInitialRefused);
        co_return;
    }
    // Closed meanwhile: no listener is opened, whatever the coupler answered.
    if (!self || !self->m_shown)
        co_return;
    // The state changes before the listeners open, because onDatagram() acts on a notice only in
    // waitingForResponse. openListeners() may still turn it into failed.
    self->setState(FactoryResetState::waitingForResponse, messageWaiting);
    self->openListeners();
}

void FactoryResetProcedure::openListeners() {
    QList<NetworkInterfaceInfo> interfaces;
    try {
        interfaces = listNetworkInterfaces();
    } catch (const std::exception& e) {
        const QString error = errorText(e);
        diagLog(QStringLiteral("[FACTORY RESET] Error initializing socket: ") + error);
        // Returns before the wait timer is started, so this failure is final at once and no
        // timeout follows it.
        setState(FactoryResetState::failed, messageErrorPrefix + error);
        return;
    }
    m_listeners.clear();
    const QHostAddress group = udp::groupAddress();
    for (const NetworkInterfaceInfo& iface : interfaces) {
        for (const QHostAddress& address : iface.addresses) {
            const QString addr = address.toString();
            auto listener = std::make_unique<MulticastListener>();
            QString error;
            // A failure on one address is logged and skips only that address; the others still get
            // their listener.
            if (!listener->bind(iface, address, udp::devicePort, &error)) {
                diagLog(QStringLiteral("[FACTORY RESET] Error binding to ") + addr + ": " + error);
                continue;
            }
            diagLog(
                QStringLiteral("[FACTORY RESET] Created listener on %1:%2").arg(addr).arg(udp::devicePort));
            if (!listener->joinGroup(group, &error)) {
                diagLog(QStringLiteral("[FACTORY RESET] Error binding to ") + addr + ": " + error);
                continue;
            }
            diagLog(QStringLiteral("[FACTORY RESET] Joined multicast group ") +
                    QLatin1String(udp::multicastGroup) + " on interface " + iface.name);
            // The handler captures a plain this, which relies on m_listeners owning the listener:
            // it must not outlive this object.
            listener->start([this](const QNetworkDatagram& d) {
                onDatagram(d.data(), d.senderAddress().toString() + ":" + QString::number(d.senderPort()));
            });
            m_listeners.push_back(std::move(listener));
        }
    }
    // Started even if no address could be used; the procedure then ends with messageNoResponse
    // after the wait, 300000 ms by default.
    m_waitTimer.start(m_timings.restartNoticeWaitMs);
}

void FactoryResetProcedure::onDatagram(const QByteArray& data, const QString& from) {
    diagLog(QStringLiteral("[FACTORY RESET] Received message from ") + from);
    diagLog(QStringLiteral("[FACTORY RESET] Message bytes: ") + bytesToHexList(data));
    // Datagrams are logged before this check, so the log also shows traffic that is not the
    // notice, such as that of other couplers.
    if (!isRestartNotice(data, m_device.mac))
        return;
    diagLog(QStringLiteral("[FACTORY RESET] Received valid reset response from target device"));
    // One final command only, however many notices arrive (one per listening socket).
    if (m_state != FactoryResetState::waitingForResponse || m_finalCommands > 0)
        return;
    // If two listeners hear the same notice, the first call raises the count from 0 to 1 and
    // enters criticalSection; the second finds that state and returns above.
    ++m_finalCommands;
    // The wait is over, so no timeout may fail the procedure while the final command is on its
    // way.
    m_waitTimer.stop();
    setState(FactoryResetState::criticalSection, messageCritical);
    runInBackground(_finalStep(QPointer<FactoryResetProcedure>(this), m_device.mac, m_timings),
                    QStringLiteral("[FACTORY RESET] The final reset command failed"));
}

QCoro::Task<void> FactoryResetProcedure::_finalStep(QPointer<FactoryResetProcedure> self, QByteArray mac,
                                                    Timings timings) {
    // From here on the step runs to its end even when the dialog closes (or is destroyed): the
    // coupler waits for this command.
    auto delay = preciseSleep(std::chrono::milliseconds(timings.finalCommandDelayMs));
    co_await delay;
    diagLog(QStringLiteral("[FACTORY RESET] Sending final factory reset command..."));
    auto sendFactoryResetFinalCommandTask = sendFactoryResetFinalCommand(mac, timings.ackWaitMs);
    const QByteArray ack = co_await sendFactoryResetFinalCommandTask;
    // A destroyed object counts as still critical, so a good acknowledgement is logged as success
    // with no dialog left to show it. dispose() does not touch m_state, so a dialog that was
    // merely closed also passes this test.
    const bool stillCritical = !self || self->m_state == FactoryResetState::criticalSection;
    if (!ack.isEmpty() && quint8(ack[0]) == 1 && stillCritical) {
        if (self)
            self->setState(FactoryResetState::completed, messageCompleted);
        diagLog(QStringLiteral("[FACTORY RESET] Factory reset sequence completed successfully"));
        // The listeners stay open for closeAfterCompletedMs after success. The object may go away
        // during this wait too, hence the new check of self.
        auto linger = preciseSleep(std::chrono::milliseconds(timings.closeAfterCompletedMs));
        co_await linger;
        if (self)
            self->closeListeners();
        diagLog(QStringLiteral("[FACTORY RESET] All sockets closed after successful completion"));
        co_return;
    }
    // An answer of 0 is shown as messageDeviceTimeout; an empty answer, or another value such as
    // 2, falls to the branch below and shows messageFinalFailed.
    if (!ack.isEmpty() && quint8(ack[0]) == 0) {
        if (self)
            self->setState(FactoryResetState::failed, messageDeviceTimeout);
    } else {
        if (self)
            self->setState(FactoryResetState::failed, messageFinalFailed);
        diagLog(QStringLiteral("[FACTORY RESET] Factory reset failed during final step"));
    }
    if (self)
        self->closeListeners();
    diagLog(QStringLiteral("[FACTORY RESET] All sockets closed after failed completion"));
}

void FactoryResetProcedure::onWaitTimedOut() {
    // An expiry that meets any other state, or a closed dialog, must change nothing.
    if (!m_shown || m_state != FactoryResetState::waitingForResponse)
        return;
    setState(FactoryResetState::failed, messageNoResponse);
    closeListeners();
    diagLog(QStringLiteral("[FACTORY RESET] Timed out waiting for device response"));
}

void FactoryResetProcedure::dispose() {
    if (!m_shown)
        return;
    // After completion the listeners are left to _finalStep(), which closes them when its linger
    // ends.
    if (m_state != FactoryResetState::completed) {
        // QUdpSocket::close() cannot fail, so there is no closing error to report here.
        closeListeners();
        diagLog(QStringLiteral("[FACTORY RESET] Dialog closed, sockets closed."));
    }
    m_waitTimer.stop();
    // Nothing sets this back to true: setState() drops every later change, and another dispose()
    // returns at once.
    m_shown = false;
}

void FactoryResetProcedure::setState(FactoryResetState state, const QString& message) {
    // Changes apply only while the dialog is shown, and completed and failed are final.
    if (!m_shown || m_state == FactoryResetState::completed || m_state == FactoryResetState::failed)
        return;
    // Both fields are stored before the signal, so a slot that reads state() and message() gets
    // the new pair.
    m_state = state;
    m_message = message;
    Q_EMIT stateChanged(state, message);
}

void FactoryResetProcedure::closeListeners() {
    // Moved out first: a listener may be closed from inside its own datagram handler.
    auto listeners = std::move(m_listeners);
    // The member is empty before the first close(), so a nested call finds nothing to close and
    // listenerCount() already returns 0.
    m_listeners.clear();
    for (auto& l : listeners)
        l->close();
}

} // namespace tarvek
