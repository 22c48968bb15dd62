/*
 * Reads all I/O points of one coupler in blocks over Modbus and forces single outputs to a chosen
 * value until they are released. The constructor assigns points and status bits to read blocks;
 * poll() requests the blocks, waits for them under a time limit and spreads the answers over the
 * points. force() records the value an output had before writing the new one, and release() and
 * releaseAll() write that value back. Requests in flight and the list of forces sit in a shared
 * state that running coroutines hold on to. Forces have to be released before the object is
 * destroyed, because the destructor writes nothing.
 */
#include "iocheck/IoCheck.h"

#include "common/Log.h"
#include "coupler/Tarvek.h"
#include "link/ModbusClientImpl.h"
#include "link/StandardModbus.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace tarvek::iocheck {

using namespace stdmodbus;

// pointBlock and statusBlock run parallel to the points and status bits of the list, and inFlight
// to its blocks. The constructor sizes them once, so the list must not change afterwards.
struct IoCheck::State {
    IoPointList list;
    // For each point and status bit: the read block that holds it.
    std::vector<int> pointBlock;
    std::vector<int> statusBlock;
    // The request of each block that has not been answered yet (a late one).
    std::vector<std::optional<ModbusResult>> inFlight;
    // Weak, so the check does not keep a closed connection alive just to compare against it.
    std::weak_ptr<ModbusClient> inFlightOn; // the connection those requests went out on
    std::vector<IoForce> forces;
    std::vector<IoForce> released; // by the last releaseAll()
    quint64 writes = 0;            // force writes started
};

namespace {

int readFunction(IoPointType type) {
    switch (type) {
    case IoPointType::coil:
        return fcReadCoils;
    case IoPointType::discreteInput:
        return fcReadDiscreteInputs;
    case IoPointType::holdingRegister:
        return fcReadHoldingRegisters;
    case IoPointType::inputRegister:
        return fcReadInputRegisters;
    }
    return 0;
}

// The whole point has to lie inside one block. A block at address 0 with count 11 ends at address
// 10, so a two-word point at 10 does not fit (10 + 2 > 11). The result is -1 when no block holds
// it, which poll() reports for the point.
int blockOf(const std::vector<IoReadBlock>& blocks, IoPointType type, int address, int width) {
    for (size_t i = 0; i < blocks.size(); ++i) {
        const IoReadBlock& b = blocks[i];
        if (b.type == type && address >= b.address && address + width <= b.address + b.count)
            return int(i);
    }
    return -1;
}

// Modbus exception replies: the device refused the request, so nothing was written.
bool refusedByDevice(const std::exception& e) {
    // Other exceptions, such as a timeout or a lost connection, do not tell whether the write
    // arrived, and force() treats them as an unknown outcome.
    return dynamic_cast<const ModbusIllegalFunctionException*>(&e) ||
           dynamic_cast<const ModbusIllegalAddressException*>(&e) ||
           dynamic_cast<const ModbusIllegalDataValueException*>(&e) ||
           dynamic_cast<const ModbusServerBusyException*>(&e) ||
           dynamic_cast<const ModbusGatewayProblemException*>(&e);
}

} // namespace

QString pointName(const IoPoint& p) {
    return QStringLiteral("Slot %1 channel %2 (%3)").arg(p.slot).arg(p.channel).arg(p.registerText());
}

QString notReleasedLine(const IoForce& force, const QString& why) {
    // Only a confirmed write vouches for the forced value. Otherwise the last value known for
    // certain is the one read before the force, so that one is named.
    if (force.confirmed)
        return QStringLiteral("%1 not released, last confirmed value %2: %3")
            .arg(pointName(force.point))
            .arg(force.value)
            .arg(why);
    return QStringLiteral("%1 not released, written value not confirmed (last confirmed value %2, read "
                          "before the force): %3")
        .arg(pointName(force.point))
        .arg(force.previous)
        .arg(why);
}

QString releasedLine(const IoForce& force) {
    return pointName(force.point) + QStringLiteral(" released");
}

// A deadline set by the user wins, raised to at least 1 ms. Without one it is the poll period, but
// not less than the default: 3 polls per second give 1000 / 3 = 333 ms, used only if the default
// is not larger. A rate of 0 or less counts as 1 and gives 1000 ms.
int IoCheck::lateLimitFor(int ratePerSecond, std::optional<int> userDeadlineMs) {
    if (userDeadlineMs)
        return std::max(1, *userDeadlineMs);
    return std::max(defaultLateLimitMs, 1000 / std::max(1, ratePerSecond));
}

bool IoSnapshot::anyStale() const {
    return std::any_of(blocks.begin(), blocks.end(), [](const IoBlockState& b) { return b.stale; });
}

// With unitAndDecimal the words are signed whole degrees and signed hundredths: 23 and 45 give
// 23.45, -5 and -50 give -5.5. Otherwise they are the high and low half of a 32-bit float: 0x41BC
// and 0x0000 form 0x41BC0000, which is 23.5.
double decodeTemperature(TempOptions format, quint16 first, quint16 second) {
    if (format == TempOptions::unitAndDecimal)
        return double(qint16(first)) + double(qint16(second)) / 100.0;
    const quint32 bits = (quint32(first) << 16) | second;
    float f = 0;
    // Copying the bytes takes over the bit pattern as it is; a cast would convert the number
    // instead.
    std::memcpy(&f, &bits, sizeof f);
    return double(f);
}

// The layout is computed once from the slots the coupler has now. After the slots change, a new
// IoCheck is needed.
IoCheck::IoCheck(Tarvek& coupler) : m_state(std::make_shared<State>()), m_coupler(coupler) {
    State& s = *m_state;
    s.list = buildIoPointList(coupler.slots);
    for (const IoPoint& p : s.list.points)
        s.pointBlock.push_back(blockOf(s.list.blocks, p.type, p.address, p.width));
    for (const IoStatusPoint& b : s.list.status)
        s.statusBlock.push_back(blockOf(s.list.blocks, IoPointType::discreteInput, b.address, 1));
    s.inFlight.resize(s.list.blocks.size());
}

// A destructor cannot await a write, so outputs still forced keep their value and only a log line
// names them. Awaiting releaseAll() beforehand, or taking the list with forgetForces(), leaves
// nothing to log.
IoCheck::~IoCheck() {
    if (!m_state->forces.empty()) {
        QStringList names;
        for (const IoForce& f : m_state->forces)
            names << pointName(f.point);
        diagLog(QStringLiteral("I/O check closed with forces not released: ") +
                names.join(QStringLiteral(", ")));
    }
}

const IoPointList& IoCheck::points() const {
    return m_state->list;
}

const std::vector<IoForce>& IoCheck::forces() const {
    return m_state->forces;
}

// Hands the list to the caller and leaves this object without forces. No output is written, so
// releaseAll() will not restore these any more.
std::vector<IoForce> IoCheck::forgetForces() {
    return std::exchange(m_state->forces, {});
}

bool IoCheck::isForced(const IoPoint& point) const {
    // Type and address together identify an output, since a coil and a register can have the same
    // address.
    return std::any_of(m_state->forces.begin(), m_state->forces.end(), [&](const IoForce& f) {
        return f.point.type == point.type && f.point.address == point.address;
    });
}

// Null in offline mode, without a connection or without a client. Callers keep the returned
// pointer across their waits, so the client stays alive until they are done with it.
std::shared_ptr<ModbusClient> IoCheck::connectedClient() const {
    if (m_coupler.context == ContextOptions::offlineMode || !m_coupler.isConnected || !m_coupler.client)
        return nullptr;
    return m_coupler.client;
}

// Works in three steps: send a request for each block that has none open, wait for the answers in
// up to two rounds, then decode them and fill in the points. Trouble with one block ends up as the
// reason of that block and its points; the other blocks go on.
QCoro::Task<IoSnapshot> IoCheck::poll() {
    // Nothing of this object is used after the first co_await: the check may be closed while a
    // cycle waits; the state lives on with the cycle.
    const std::shared_ptr<State> state = m_state;
    const int lateMs = std::max(0, lateLimitMs);
    const std::shared_ptr<ModbusClient> client = connectedClient();
    const QString noClient = m_coupler.context == ContextOptions::offlineMode
                                 ? QStringLiteral("Offline mode: nothing is read from a device")
                                 : QStringLiteral("Not connected");

    const size_t n = state->list.blocks.size();
    // An expired pointer gives null, which also differs from the current client, so a connection
    // that is gone is handled like a replaced one.
    if (client && state->inFlightOn.lock() != client) {
        // A new connection: what was asked on the old one is not waited for.
        for (auto& request : state->inFlight)
            request.reset();
        state->inFlightOn = client;
    }
    IoSnapshot snap;
    snap.time = QDateTime::currentDateTimeUtc();
    snap.blocks.resize(n);
    // Holds only what this cycle sends. A block still waiting for an older request has no entry
    // and is not awaited below.
    std::vector<std::optional<ModbusResult>> sent(n);
    for (size_t i = 0; i < n; ++i) {
        IoBlockState& b = snap.blocks[i];
        b.block = state->list.blocks[i];
        if (!client) {
            b.reason = noClient;
            continue;
        }
        std::optional<ModbusResult>& previous = state->inFlight[i];
        if (previous && !previous->isDone()) {
            b.reason = QStringLiteral("No answer within %1 ms").arg(lateMs);
            continue;
        }
        // An answer that came after its cycle had ended is dropped here, and the block is asked
        // afresh, so old data is not shown as current.
        previous.reset();
        try {
            const QByteArray request =
                readRequest(readFunction(b.block.type), b.block.address, b.block.count);
            sent[i] = client->executeFunction(readFunction(b.block.type), request);
            // Noted before the first wait, so a cycle started in the meantime sees the request as
            // open and does not send it again.
            previous = sent[i];
            ++snap.requests;
        } catch (const std::exception& e) {
            b.reason = errorText(e);
        }
    }

    // A block not answered by the deadline gets one more deadline before it is stale. It is not
    // sent a second time: the link has one request per function code in flight, so a second read
    // would only queue behind the unanswered one (and hold up the reads queued after it).
    std::vector<std::optional<QByteArray>> payloads(n);
    const auto remaining = [](const QDeadlineTimer& d) {
        return int(std::max<qint64>(0, d.remainingTime()));
    };
    // Every block gets lateMs; a late one gets the same time once more.
    std::vector<size_t> waiting;
    for (size_t i = 0; i < n; ++i)
        if (sent[i])
            waiting.push_back(i);
    for (int pass = 0; pass < 2 && !waiting.empty(); ++pass) {
        // One deadline serves all blocks of a round. With 500 ms, if the first answer takes 200
        // ms, the next block has the remaining 300 ms. However many blocks there are, a round
        // lasts about one limit and the whole wait about two.
        const QDeadlineTimer deadline(lateMs);
        std::vector<size_t> stillLate;
        for (const size_t i : waiting) {
            const ModbusResult result = *sent[i];
            try {
                auto awaiter = result.withTimeout(remaining(deadline));
                payloads[i] = co_await awaiter;
            } catch (const std::exception& e) {
                // An error is an answer too: the request is finished, gets no second round and is
                // cleared so that the next cycle asks again.
                snap.blocks[i].reason = errorText(e);
                state->inFlight[i].reset();
                continue;
            }
            // No payload means the time ran out while the request is still open. It stays in
            // flight and moves on to the second round.
            if (payloads[i])
                state->inFlight[i].reset();
            else
                stillLate.push_back(i);
        }
        waiting = std::move(stillLate);
    }
    // Otherwise it stays in flight: the next cycle does not ask again until it is answered.
    for (const size_t i : waiting)
        snap.blocks[i].reason = QStringLiteral("No answer within %1 ms").arg(lateMs);

    // Bits are widened to 16-bit words, so the code below can pick values from bit and register
    // blocks in the same way.
    std::vector<std::vector<quint16>> data(n);
    for (size_t i = 0; i < n; ++i) {
        if (!payloads[i])
            continue;
        IoBlockState& b = snap.blocks[i];
        try {
            if (isBitType(b.block.type)) {
                const std::vector<bool> bits = decodeBits(*payloads[i], b.block.count);
                data[i].assign(bits.begin(), bits.end());
            } else {
                data[i] = decodeRegisters(*payloads[i], b.block.count);
            }
            // Cleared only after the decoding has succeeded; a payload that cannot be decoded
            // leaves the error text as the reason.
            b.stale = false;
            b.reason.clear();
            b.time = QDateTime::currentDateTimeUtc();
        } catch (const std::exception& e) {
            b.reason = errorText(e);
        }
    }

    snap.values.resize(state->list.points.size());
    for (size_t k = 0; k < state->list.points.size(); ++k) {
        const IoPoint& p = state->list.points[k];
        IoPointValue& v = snap.values[k];
        const int bi = state->pointBlock[k];
        if (bi < 0) {
            v.reason = QStringLiteral("not covered by a read block");
            continue;
        }
        const IoBlockState& b = snap.blocks[size_t(bi)];
        // Copied before the stale test, so a stale point carries the time of its block as well.
        v.time = b.time;
        if (b.stale) {
            v.reason = b.reason;
            continue;
        }
        // A two-word point at address 12 in a block starting at 8 has offset 4 and takes the
        // elements 4 and 5. blockOf() has already made sure that the end lies within the block.
        const int offset = p.address - b.block.address;
        v.raw.assign(data[size_t(bi)].begin() + offset, data[size_t(bi)].begin() + offset + p.width);
        v.stale = false;
        // A temperature needs both of its words here, so its width has to be 2. Any other register
        // is shown as the unsigned value of its first word.
        if (isBitType(p.type))
            v.on = v.raw[0] != 0;
        else if (p.isTemperature())
            v.number = decodeTemperature(p.tempOptions, v.raw[0], v.raw[1]);
        else
            v.number = double(v.raw[0]);
    }
    snap.status.resize(state->list.status.size());
    for (size_t k = 0; k < state->list.status.size(); ++k) {
        IoStatusValue& v = snap.status[k];
        const int bi = state->statusBlock[k];
        if (bi < 0) {
            v.reason = QStringLiteral("not covered by a read block");
            continue;
        }
        const IoBlockState& b = snap.blocks[size_t(bi)];
        if (b.stale) {
            v.reason = b.reason;
            continue;
        }
        v.stale = false;
        // A status bit is one discrete input wide, so the distance from the block's start is its
        // index.
        v.set = data[size_t(bi)][size_t(state->list.status[k].address - b.block.address)] != 0;
    }
    co_return snap;
}

// Tells why a force would not be possible, or nothing when it may go ahead. It sends no request,
// so it can be called to check an input in advance; force() calls it again itself.
std::optional<QString> IoCheck::refusal(int slot, int channel, double value) const {
    if (m_coupler.context == ContextOptions::offlineMode)
        return QStringLiteral("Writes are refused in offline mode");
    if (!connectedClient())
        return QStringLiteral("Not connected to a coupler: nothing was written");
    const IoPoint* found = m_state->list.find(slot, channel, true);
    if (!found) {
        // This second search only serves the message: it tells an input that cannot be forced from
        // a channel that does not exist.
        if (const IoPoint* input = m_state->list.find(slot, channel, false))
            return QStringLiteral("Slot %1 channel %2 is an input (%3 %4): only outputs can be forced")
                .arg(slot)
                .arg(channel)
                .arg(typeName(input->type), input->registerText());
        return QStringLiteral("Slot %1 has no output channel %2").arg(slot).arg(channel);
    }
    const bool coil = found->type == IoPointType::coil;
    const double max = coil ? 1 : 65535;
    // Refuses NaN, infinity, fractions such as 1.5, negative numbers and values above the limit,
    // such as 2 for a coil or 65536 for a register. What passes fits a quint16 exactly, which the
    // conversion in force() relies on.
    if (!std::isfinite(value) || value != std::floor(value) || value < 0 || value > max)
        return QStringLiteral("Value %1 is out of range for %2 %3 (%4): nothing was written")
            .arg(value)
            .arg(typeName(found->type), found->registerText(),
                 coil ? QStringLiteral("0 or 1") : QStringLiteral("0 to 65535"));
    return std::nullopt;
}

// Throws IoCheckRefusal before any request when the force is not allowed, and passes on the error
// when reading or writing fails. The list of forces is brought up to date before the exception
// leaves.
QCoro::Task<void> IoCheck::force(int slot, int channel, double value) {
    const std::shared_ptr<State> state = m_state;
    if (const auto why = refusal(slot, channel, value))
        throw IoCheckRefusal(*why);
    const std::shared_ptr<ModbusClient> client = connectedClient();
    // refusal() has just found this output, so the search cannot come back empty.
    const IoPoint point = *state->list.find(slot, channel, true);
    const bool coil = point.type == IoPointType::coil;
    const quint16 target = quint16(value);

    StandardModbus modbus(client);
    auto known = std::find_if(state->forces.begin(), state->forces.end(), [&](const IoForce& f) {
        return f.point.type == point.type && f.point.address == point.address;
    });
    // Only the first force of an output reads its present value. A register at 100 that is forced
    // to 200 and then to 300 keeps 100 as the value to go back to; reading again would record 200.
    // If this read fails, nothing has been written or recorded.
    if (known == state->forces.end()) {
        quint16 previous = 0;
        if (coil) {
            auto read = modbus.readCoils(point.address, 1);
            const std::vector<bool> bits = co_await read;
            previous = bits.at(0) ? 1 : 0;
        } else {
            auto read = modbus.readHoldingRegisters(point.address, 1);
            const std::vector<quint16> words = co_await read;
            previous = words.at(0);
        }
        // Remembered before the write: a write whose fate is unknown (no answer) is released too.
        state->forces.push_back(IoForce{point, previous, target});
    }
    // Searched anew after each wait, because a release may have erased elements meanwhile and a
    // kept iterator would no longer be valid.
    auto entry = [&] {
        return std::find_if(state->forces.begin(), state->forces.end(), [&](const IoForce& f) {
            return f.point.type == point.type && f.point.address == point.address;
        });
    };
    // For an output that was already forced, these two are put back when the device refuses the
    // new value.
    const quint16 before = entry()->value;
    const bool wasConfirmed = entry()->confirmed;
    // Numbers each write, so that release() can tell whether the output was forced again while it
    // was waiting.
    entry()->writeNumber = ++state->writes;
    const bool fresh = known == state->forces.end();
    const QString what = QStringLiteral("force slot %1 channel %2 (%3 %4) to %5")
                             .arg(slot)
                             .arg(channel)
                             .arg(coil ? QStringLiteral("coil") : QStringLiteral("holding register"))
                             .arg(point.address)
                             .arg(target);
    const QString device = QStringLiteral("%1:%2").arg(m_coupler.ip).arg(m_coupler.port);
    try {
        if (coil) {
            auto write = modbus.writeSingleCoil(point.address, target != 0);
            co_await write;
        } else {
            auto write = modbus.writeSingleRegister(point.address, target);
            co_await write;
        }
    } catch (const std::exception& e) {
        auto it = entry();
        logDeviceWrite(what, device, QStringLiteral("failed: ") + errorText(e));
        if (refusedByDevice(e)) {
            // Refused: nothing was written, the output holds what it held.
            if (fresh && it != state->forces.end())
                state->forces.erase(it);
            else if (it != state->forces.end()) {
                it->value = before;
                it->confirmed = wasConfirmed;
            }
        } else if (it != state->forces.end()) {
            // No answer: the write may or may not have reached the output.
            it->value = target;
            // The entry stays in the list, so a release still writes the earlier value back. Until
            // then the forced value is not presented as certain.
            it->confirmed = false;
        }
        throw;
    }
    logDeviceWrite(what, device, QStringLiteral("ok"));
    // The entry may have been released during the write; it is not added again.
    if (auto it = entry(); it != state->forces.end()) {
        it->value = target;
        it->confirmed = true;
    }
}

// Writes the held values once more through force(). An output that is still listed is not read
// again, so the value to go back to remains the one found at its first force. A failure is noted
// as a line of text and the remaining outputs are still tried.
QCoro::Task<QStringList> IoCheck::forceAgain() {
    const std::shared_ptr<State> state = m_state;
    QStringList failures;
    // A copy, because force() changes the entries and a release may erase some while this loop
    // waits.
    const std::vector<IoForce> held = state->forces;
    for (const IoForce& f : held) {
        try {
            auto written = force(f.point.slot, f.point.channel, f.value);
            co_await written;
        } catch (const std::exception& e) {
            failures << QStringLiteral("%1 not forced again to %2: %3")
                            .arg(pointName(f.point))
                            .arg(f.value)
                            .arg(errorText(e));
        }
    }
    co_return failures;
}

const std::vector<IoForce>& IoCheck::lastReleased() const {
    return m_state->released;
}

// Goes on after a failure and returns one line for each output that could not be released; an
// empty list means that all were. The failed ones stay in the list, so another call tries them
// again.
QCoro::Task<QStringList> IoCheck::releaseAll() {
    const std::shared_ptr<State> state = m_state;
    const std::shared_ptr<ModbusClient> client = connectedClient();
    QStringList failures;
    // Emptied at the start, so lastReleased() covers this call only.
    state->released.clear();
    // Newest first, so outputs go back in the reverse order of their forcing. It is a copy because
    // the loop erases from the original list.
    std::vector<IoForce> pending(state->forces.rbegin(), state->forces.rend());
    // The release may outlive this object and its coupler: nothing of either is read after the
    // first write is awaited.
    const QString device = QStringLiteral("%1:%2").arg(m_coupler.ip).arg(m_coupler.port);
    const QString notConnected = m_coupler.context == ContextOptions::offlineMode
                                     ? QStringLiteral("offline mode")
                                     : QStringLiteral("not connected");
    for (const IoForce& f : pending) {
        QString why;
        // Without a connection each force still gets its line in the result, but nothing is logged
        // since no write was tried.
        if (!client) {
            why = notConnected;
        } else {
            try {
                StandardModbus modbus(client);
                if (f.point.type == IoPointType::coil) {
                    auto write = modbus.writeSingleCoil(f.point.address, f.previous != 0);
                    co_await write;
                } else {
                    auto write = modbus.writeSingleRegister(f.point.address, f.previous);
                    co_await write;
                }
            } catch (const std::exception& e) {
                why = errorText(e);
            }
            logDeviceWrite(QStringLiteral("release slot %1 channel %2 (%3 %4) back to %5")
                               .arg(f.point.slot)
                               .arg(f.point.channel)
                               .arg(f.point.type == IoPointType::coil ? QStringLiteral("coil")
                                                                      : QStringLiteral("holding register"))
                               .arg(f.point.address)
                               .arg(f.previous),
                           device, why.isEmpty() ? QStringLiteral("ok") : QStringLiteral("failed: ") + why);
        }
        // An entry leaves the list only after its write has succeeded.
        if (why.isEmpty()) {
            state->released.push_back(f);
            std::erase_if(state->forces, [&](const IoForce& g) {
                return g.point.type == f.point.type && g.point.address == f.point.address;
            });
        } else {
            failures << notReleasedLine(f, why);
        }
    }
    co_return failures;
}

// Releases one output. A channel that is not an output, or one that is not forced, is no error and
// sends nothing. A missing connection or a failed write throws, and the force then stays in the
// list. lastReleased() is not changed here.
QCoro::Task<void> IoCheck::release(int slot, int channel) {
    const std::shared_ptr<State> state = m_state;
    const IoPoint* found = state->list.find(slot, channel, true);
    if (!found)
        co_return;
    const IoPoint point = *found;
    auto entry = [&] {
        return std::find_if(state->forces.begin(), state->forces.end(), [&](const IoForce& f) {
            return f.point.type == point.type && f.point.address == point.address;
        });
    };
    if (entry() == state->forces.end())
        co_return;
    const std::shared_ptr<ModbusClient> client = connectedClient();
    if (!client)
        throw IoCheckRefusal(m_coupler.context == ContextOptions::offlineMode
                                 ? QStringLiteral("Writes are refused in offline mode")
                                 : QStringLiteral("Not connected to a coupler: nothing was written"));
    // A copy from before the wait, to compare with afterwards. If this is write 7 and the output
    // is forced again meanwhile, the entry carries 8 and stays in the list.
    const IoForce f = *entry();
    const bool coil = point.type == IoPointType::coil;
    const QString what = QStringLiteral("release slot %1 channel %2 (%3 %4) back to %5")
                             .arg(slot)
                             .arg(channel)
                             .arg(coil ? QStringLiteral("coil") : QStringLiteral("holding register"))
                             .arg(point.address)
                             .arg(f.previous);
    const QString device = QStringLiteral("%1:%2").arg(m_coupler.ip).arg(m_coupler.port);
    try {
        StandardModbus modbus(client);
        if (coil) {
            auto write = modbus.writeSingleCoil(point.address, f.previous != 0);
            co_await write;
        } else {
            auto write = modbus.writeSingleRegister(point.address, f.previous);
            co_await write;
        }
    } catch (const std::exception& e) {
        logDeviceWrite(what, device, QStringLiteral("failed: ") + errorText(e));
        throw;
    }
    logDeviceWrite(what, device, QStringLiteral("ok"));
    // A force written again meanwhile is the newer wish: only the force released here is dropped.
    if (auto it = entry(); it != state->forces.end() && it->writeNumber == f.writeNumber)
        state->forces.erase(it);
}

} // namespace tarvek::iocheck
