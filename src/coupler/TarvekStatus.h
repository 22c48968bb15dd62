#pragma once
#include <QString>

#include <optional>

namespace tarvek {

// The coupler's operational state; the code on the wire is the position.
enum class TarvekStatus { initializing, waitingConfig, operationOk, suspended, wdtReached, slotMismatch };

QString statusName(TarvekStatus s);                   // "operationOk"
QString toString(TarvekStatus s);                     // "TarvekStatus.operationOk"
std::optional<TarvekStatus> statusFromCode(int code); // none above 5

// Whether the user works with a connected coupler or offline.
enum class ContextOptions { onlineMode, offlineMode };

// What the coupler does with its outputs when the Modbus watchdog runs out.
enum class LinkDownBehavior { disableOutputs, holdLastState, stopMode };

QString linkDownName(LinkDownBehavior b); // "holdLastState"

} // namespace tarvek
