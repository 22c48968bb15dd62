#pragma once
// Commands sent to one coupler by its MAC address over the multicast group: identify (blink the
// LED) and the two commands of the factory reset.

#include <QByteArray>

#include <QCoro/QCoroTask>

namespace tarvek {

// How long a command waits for the coupler's acknowledgement (tests shorten it).
inline constexpr int defaultAckWaitMs = 3000;

// Sends the identify command from the first usable interface address and listens for the wait;
// completes with 1 when any datagram came back, 0 otherwise (at once when no address is usable).
QCoro::Task<int> sendBlinkLedCommand(QByteArray mac, int waitMs = defaultAckWaitMs);

// Sends the initial factory-reset command from every usable address; completes with the bytes of
// the first acknowledgement, or empty when none came within the wait.
QCoro::Task<QByteArray> sendFactoryResetCommand(QByteArray mac, int ackWaitMs = defaultAckWaitMs);

// The same for the final factory-reset command.
QCoro::Task<QByteArray> sendFactoryResetFinalCommand(QByteArray mac, int ackWaitMs = defaultAckWaitMs);

} // namespace tarvek
