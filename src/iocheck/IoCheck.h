#pragma once
// The I/O check of a connected coupler: reads every point of the station in as few requests as
// the limits allow (one snapshot per cycle), forces single outputs on request and writes back
// what they held before on release.
//
// A block whose read fails, is answered with an exception or a malformed reply, or is not
// answered within lateLimitMs, and then not within one more lateLimitMs, is stale with the reason; its points
// are never shown with a fresh value. Writes are refused in offline mode, without a connection, on input
// points and for values outside the point's range; nothing is then sent.

#include "iocheck/IoPoints.h"

#include "common/Errors.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <QCoro/QCoroTask>

#include <memory>
#include <optional>
#include <vector>

namespace tarvek {
class Tarvek;
class ModbusClient;
} // namespace tarvek

namespace tarvek::iocheck {

// A refused force: the message says why; nothing was written.
class IoCheckRefusal : public TarvekException {
public:
    using TarvekException::TarvekException;
};

struct IoBlockState {
    IoReadBlock block;
    bool stale = true;
    QString reason; // why it is stale; empty when fresh
    QDateTime time; // when its answer arrived (invalid when it did not)
};

struct IoPointValue {
    bool stale = true;
    QString reason;
    QDateTime time;               // of the block the value came from
    std::vector<quint16> raw;     // the point's registers (or one 0/1 per bit)
    std::optional<bool> on;       // discrete points
    std::optional<double> number; // analog raw value, or the decoded temperature
};

struct IoStatusValue {
    bool set = false;
    bool stale = true;
    QString reason;
};

struct IoSnapshot {
    QDateTime time;                    // when the cycle started
    std::vector<IoBlockState> blocks;  // as IoPointList::blocks
    std::vector<IoPointValue> values;  // as IoPointList::points
    std::vector<IoStatusValue> status; // as IoPointList::status
    int requests = 0;                  // requests sent in this cycle
    bool anyStale() const;
};

// The value of a temperature channel from its two registers.
// IEEE 754: the high word first. Integer and decimal: signed integer part, signed hundredths.
double decodeTemperature(TempOptions format, quint16 first, quint16 second);

struct IoForce {
    IoPoint point;
    quint16 previous = 0;    // what the output held before the first force (read back; coil: 0 or 1)
    quint16 value = 0;       // what it was last forced to
    bool confirmed = false;  // the device answered that write; false: its fate is unknown
    quint64 writeNumber = 0; // which force write set it last (a release keeps a newer force)
};

// The name of a point in reports: "Slot 2 channel 3 (000003)".
QString pointName(const IoPoint& point);

// The line that reports a force that could not be released; it states only what the device
// confirmed: "Slot 2 channel 3 (000003) not released, last confirmed value 1: " + why, or for a
// write that was never answered "Slot 2 channel 3 (000003) not released, written value not
// confirmed (last confirmed value 0, read before the force): " + why.
QString notReleasedLine(const IoForce& force, const QString& why);
// "Slot 2 channel 3 (000003) released" (the device answered the write of the value it held before).
QString releasedLine(const IoForce& force);

class IoCheck {
public:
    // Reads the coupler's slots as they are now; rebuild (make a new IoCheck) after they change.
    explicit IoCheck(Tarvek& coupler);
    ~IoCheck();
    IoCheck(const IoCheck&) = delete;
    IoCheck& operator=(const IoCheck&) = delete;

    static constexpr int defaultRatePerSecond = 5;
    static constexpr int defaultLateLimitMs = 1000;
    // A block not answered within this time after the cycle started is given this time once more;
    // not answered then, it is stale ("late").
    int lateLimitMs = defaultLateLimitMs;
    // The block deadline for a snapshot rate and the request deadline the user set (nullopt: the
    // default one): the user's deadline when set, otherwise at least a snapshot period and never
    // below the default.
    static int lateLimitFor(int ratePerSecond, std::optional<int> userDeadlineMs);

    const IoPointList& points() const;

    // One cycle: sends one request per read block (a block whose previous request is still
    // unanswered is not asked again and stays stale) and waits at most twice lateLimitMs (a late
    // block gets a second deadline).
    QCoro::Task<IoSnapshot> poll();

    // Forces an output point (by rack position and the channel number of the map) to value:
    // 0/1 for a coil, 0..65535 for a holding register. The first force of a point reads and
    // remembers what it held. Throws IoCheckRefusal (nothing written) or the link's errors.
    QCoro::Task<void> force(int slot, int channel, double value);

    // Why a force would be refused (offline, not connected, no such output, an input, a value
    // out of range); nullopt when it may be written.
    std::optional<QString> refusal(int slot, int channel, double value) const;

    // Writes every remembered value back, last force first. Returns a line per force that could
    // not be released (the force stays listed); empty when all were released.
    QCoro::Task<QStringList> releaseAll();
    // Writes back what one output held before its first force and drops its force; an output that
    // is not forced is left alone (nothing written). Throws IoCheckRefusal when there is no
    // connection, or the link's errors; the force then stays listed.
    QCoro::Task<void> release(int slot, int channel);
    // The forces the last releaseAll() released, with the device's answer (releasedLine()).
    const std::vector<IoForce>& lastReleased() const;

    // Writes every held force again (after a reconnect, when the user asked for it), first force
    // first. Returns a line per force that was not written and confirmed.
    QCoro::Task<QStringList> forceAgain();

    const std::vector<IoForce>& forces() const;
    // Drops every force without writing anything (they ended with the connection, or the device
    // is no longer the one they were made on); returns them.
    std::vector<IoForce> forgetForces();
    bool isForced(const IoPoint& point) const;

private:
    struct State;
    std::shared_ptr<State> m_state;
    Tarvek& m_coupler;

    std::shared_ptr<ModbusClient> connectedClient() const;
};

} // namespace tarvek::iocheck
