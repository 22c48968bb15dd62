#pragma once
// Bookkeeping of the Modbus client: one request in flight per function code.

#include "common/OneShot.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QString>

#include <functional>

namespace tarvek {

using ModbusResult = OneShot<QByteArray>;

struct PendingKey {
    int functionCode = 0;

    int hashCode() const { return 31 + functionCode; }
    QString toString() const { return QStringLiteral("PendingKey(%1)").arg(hashCode()); }
    friend bool operator==(const PendingKey& a, const PendingKey& b) {
        return a.functionCode == b.functionCode;
    }
    friend auto operator<=>(const PendingKey& a, const PendingKey& b) {
        return a.functionCode <=> b.functionCode;
    }
};

// Decides how a response settles the caller's result (received code, payload).
using ResponseHandler =
    std::function<void(ModbusResult& result, int functionCode, const QByteArray& payload)>;

struct PendingCallback {
    ModbusResult result;
    ResponseHandler handler;
    // When the reply must have come (Forever: no deadline).
    QDeadlineTimer deadline{QDeadlineTimer::Forever};
    void respond(int functionCode, const QByteArray& payload) { handler(result, functionCode, payload); }
};

struct Request {
    int functionCode = 0;
    QByteArray data;
    ResponseHandler handler;
    ModbusResult result;
    // The request's own deadline in ms once sent; negative: the client's requestTimeoutMs.
    int deadlineMs = -1;
};

} // namespace tarvek
