/*
 * Answers one request at a time out of the coupler's state. handle() applies the fault switches,
 * then passes the function code to the custom branch (module ids, settings, stored configuration,
 * firmware) or the standard one (coils and registers), and turns whatever is thrown into an
 * exception reply. The address table drives the rest: storeAddressTable() compares it with the
 * attached modules and so decides the table state, the register map and what status() reports.
 * noteActivity() has to be called for incoming frames to hold off the watchdog; its expired state
 * lasts until setWatchdogMs() or a newly stored table clears it.
 */
#include "sim/SimCoupler.h"

#include <QStringList>

#include "common/Bytes.h"
#include "sim/SystemBlock.h"

#include <QSaveFile>

#include <cstdio>
#include <stdexcept>

namespace tarvek::sim {

namespace {

// The length is given explicitly because the first byte is zero: read as a C string, the literal
// would end there and yield an empty array.
const QByteArray kWriteAck("\x00\x01", 2);
const QByteArray kPageAck("\x00\x01", 2);
const QByteArray kPageNack("\x00\x00", 2);

SimCoupler::Reply answer(quint8 fc, const QByteArray& payload, const QString& note) {
    return SimCoupler::Reply{false, QByteArray(1, char(fc)) + payload, note};
}

// A Modbus exception is the function code with its top bit set, followed by one code byte:
// function 3 refused with code 2 gives the bytes 83 02 (hex).
SimCoupler::Reply exception(quint8 fc, int code, const QString& why) {
    QByteArray pdu;
    pdu.append(char(fc | 0x80));
    pdu.append(char(code));
    return SimCoupler::Reply{false, pdu, QStringLiteral("exception %1 (%2)").arg(code).arg(why)};
}

QString bytesNote(qsizetype n) {
    return QStringLiteral("reply %1 bytes").arg(n);
}

} // namespace

SimCoupler::SimCoupler(const QStringList& moduleCodes, QObject* parent) {
    setParent(parent);
    m_modules = station::modulesFor(moduleCodes);
    m_ioBlock = station::ioBlockFor(m_modules);
    // Needs m_modules filled first, since the table is checked against it. The generated table
    // leaves the coupler configured for its own rack.
    storeAddressTable(station::addressTableFor(m_modules));
    // Snapshot from which restoreFactorySettings() takes the network fields; setReachableAt()
    // replaces it later.
    m_startSettings = settings;
    m_clock.start();
    m_watchdog.setSingleShot(true);
    connect(&m_watchdog, &QTimer::timeout, this, &SimCoupler::watchdogExpired);
}

SimCoupler::~SimCoupler() = default;

void SimCoupler::makeUnconfigured() {
    m_ioBlock = station::unusedIoBlock();
    storeAddressTable(station::noAddressTable());
}

// Builds a complete configuration for a rack that differs in its first module. With no modules
// attached it names one default module instead, which mismatches because slot 1 is then beyond the
// end of m_modules.
void SimCoupler::makeMismatched() {
    QStringList stored;
    for (const SimModule& m : m_modules)
        stored << m.code;
    if (stored.isEmpty())
        stored << station::defaultModules().first();
    else
        stored[0] = station::otherModel(stored[0]);
    const QList<SimModule> others = station::modulesFor(stored);
    m_ioBlock = station::ioBlockFor(others);
    storeAddressTable(station::addressTableFor(others));
}

QString SimCoupler::statusName(int status) {
    static const char* names[] = {"initializing", "waitingConfig", "operationOk",
                                  "suspended",    "wdtReached",    "slotMismatch"};
    // The bound 5 is the index of the last name; the table must keep the order of the Status enum,
    // and both have to grow together.
    return status >= 0 && status <= 5 ? QString::fromLatin1(names[status]) : QStringLiteral("unknown");
}

// A forced status wins over everything, but only here: exchangesIo() looks at the table state, so
// the watchdog can still expire behind a forced status. Conversely, forcing wdtReached makes the
// I/O requests fail as if it had expired.
int SimCoupler::status() const {
    if (m_forcedStatus)
        return *m_forcedStatus;
    switch (m_tableState) {
    case TableState::none:
    case TableState::empty:
        return waitingConfig;
    case TableState::mismatching:
        return slotMismatch;
    case TableState::matching:
        return m_wdtReached ? wdtReached : operationOk;
    }
    return initializing;
}

bool SimCoupler::exchangesIo() const {
    return m_tableState == TableState::matching;
}

// Resets field by field rather than assigning a whole SimSettings, so that the firmware version
// taken from a received image survives. The network fields go back to the start values, not the
// built-in defaults, which keeps the coupler at the address it was started with.
void SimCoupler::restoreFactorySettings() {
    const SimSettings defaults;
    settings.alias = defaults.alias;
    settings.connectionTimeoutMs = defaults.connectionTimeoutMs;
    settings.linkDownBehavior = defaults.linkDownBehavior;
    settings.ip = m_startSettings.ip;
    settings.subnet = m_startSettings.subnet;
    settings.gateway = m_startSettings.gateway;
    settings.port = m_startSettings.port;
    settings.dhcp = m_startSettings.dhcp;
    m_ioBlock = station::unusedIoBlock();
    storeAddressTable(station::noAddressTable());
    setWatchdogMs(0);
    logLine(QStringLiteral("factory settings restored: %1:%2, alias %3, no configuration")
                .arg(settings.ip)
                .arg(settings.port)
                .arg(settings.alias));
    // Emitted only after settings, configuration and watchdog are all reset, so a directly
    // connected slot sees the final state.
    Q_EMIT settingsChanged();
    Q_EMIT networkRestart();
}

void SimCoupler::setReachableAt(const QString& ip, int port) {
    settings.ip = ip;
    settings.port = port;
    // A coupler placed on a network (the lab) states that network's first host as its gateway
    // rather than the loopback default.
    const QStringList parts = ip.split(QLatin1Char('.'));
    if (settings.gateway == SimSettings().gateway && parts.size() == 4 && parts[0] != QLatin1String("127"))
        settings.gateway = QStringList(parts.mid(0, 3)).join(QLatin1Char('.')) + QStringLiteral(".1");
    // The whole current settings become the new baseline, so a later factory reset returns to this
    // address and port.
    m_startSettings = settings;
}

void SimCoupler::logLine(const QString& line) {
    if (logToStderr) {
        const QByteArray text = (QStringLiteral("tarvek-sim: ") + line + QLatin1Char('\n')).toUtf8();
        std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
        // Flushed per line so that the log is complete up to this point even when stderr is
        // redirected or the process is killed.
        std::fflush(stderr);
    }
    Q_EMIT lineLogged(line);
}

// Starting a running QTimer restarts it, so the full time counts again from this frame. It does
// not clear m_wdtReached: traffic alone does not bring an expired coupler back.
void SimCoupler::noteActivity() {
    if (m_watchdogMs > 0)
        m_watchdog.start(m_watchdogMs);
}

// Clears the expired state as well as setting the time, which makes a write to the watchdog
// register the client's way out of wdtReached. Zero switches the watchdog off.
void SimCoupler::setWatchdogMs(int ms) {
    m_watchdogMs = ms;
    m_wdtReached = false;
    if (ms > 0)
        m_watchdog.start(ms);
    else
        m_watchdog.stop();
}

void SimCoupler::watchdogExpired() {
    // Without a matching table there are no outputs to bring to a stop state, and a second expiry
    // must not apply the link-down behaviour again. The timer can run out again because later
    // frames restart it.
    if (!exchangesIo() || m_wdtReached)
        return;
    m_wdtReached = true;
    std::map<int, QByteArray> stops;
    for (int k = 0; k < 8; ++k) {
        const QByteArray record = m_ioBlock.mid(k * station::ioRecordSize, station::ioRecordSize);
        // Each I/O record holds 16 bytes of stop values at offset 74. A field of all 0xFF counts
        // as not set and is left out of the map. Records count from 0 and slots from 1, so the
        // record at k = 2 is stored under slot 3.
        const QByteArray stop = record.mid(74, 16);
        if (stop != QByteArray(16, char(0xFF)))
            stops[k + 1] = stop;
    }
    m_map.applyLinkDown(settings.linkDownBehavior, stops);
    logLine(QStringLiteral("no Modbus request for %1 ms: state wdtReached, link-down behaviour %2")
                .arg(m_watchdogMs)
                .arg(settings.linkDownBehavior));
}

// Makes a table current and derives the state and map from it. The register map is built anew each
// time, so output values written earlier do not carry over.
void SimCoupler::storeAddressTable(const QByteArray& table) {
    // Parsed before any member changes: if this throws, the old table, state and map remain in
    // force, and writeAddressTable() can refuse the request without side effects.
    const std::vector<RegisterMap::Record> records = RegisterMap::records(table);
    m_addressTable = table;
    m_wdtReached = false;
    if (records.empty()) {
        // A table without records is either erased (first four bytes 0xFF) or present but empty.
        // status() reports waitingConfig for both, and the map is empty, so no I/O address is
        // mapped.
        const bool none = quint8(table[0]) == 0xFF && quint8(table[1]) == 0xFF && quint8(table[2]) == 0xFF &&
                          quint8(table[3]) == 0xFF;
        m_tableState = none ? TableState::none : TableState::empty;
        m_map = RegisterMap();
        return;
    }
    bool matches = true;
    for (const auto& r : records) {
        // slotIndex counts from 1; the range test has to come first because it guards the list
        // access after it. Only slots named in the table are compared, so an attached module
        // without a record is not a mismatch.
        if (r.slotIndex < 1 || r.slotIndex > m_modules.size() || m_modules[r.slotIndex - 1].id != r.id)
            matches = false;
    }
    m_tableState = matches ? TableState::matching : TableState::mismatching;
    // A mismatching table gets an empty map: its I/O addresses are refused as unmapped, while the
    // coupler's own registers still answer.
    m_map = matches ? RegisterMap(records) : RegisterMap();
    // The new map knows nothing of pinned inputs and status faults, so they are put in again from
    // their lists.
    applyPins();
}

// The order matters: a silenced function beats a configured exception, and both come before the
// request is looked at, so a faulted request changes no state.
SimCoupler::Reply SimCoupler::handle(quint8 fc, const QByteArray& data) {
    try {
        if (faults.silent.count(fc))
            return Reply{true, {}, QStringLiteral("silent (fault)")};
        if (auto it = faults.exceptions.find(fc); it != faults.exceptions.end())
            return exception(fc, it->second, QStringLiteral("fault"));
        if (fc >= fcSlotIds)
            return custom(fc, data);
        return standard(fc, data);
    } catch (const std::exception& e) {
        // Last resort for errors the handlers do not translate themselves. They catch bad request
        // data and answer illegalDataValue; what still gets here is reported as serverFailure.
        return exception(fc, serverFailure, QString::fromUtf8(e.what()));
    }
}

// ---- custom functions ---------------------------------------------------------------------------

SimCoupler::Reply SimCoupler::custom(quint8 fc, const QByteArray& data) {
    // Every read request carries the same eight zero bytes.
    const bool isRead = fc == fcSlotIds || fc == fcReadCouplerCfg || fc == fcReadIoSlotsCfg ||
                        fc == fcReadAddrTable || fc == fcSystemStatus;
    if (isRead && data.size() != readRequestSize)
        return exception(
            fc, illegalDataValue,
            QStringLiteral("request of %1 bytes, expected %2").arg(data.size()).arg(readRequestSize));
    switch (fc) {
    case fcSlotIds: {
        QByteArray ids;
        QStringList codes;
        for (const SimModule& m : m_modules) {
            // Module ids go out with the highest byte first: 0x01020304 becomes 01 02 03 04. The
            // I/O block stores its ids the other way round, see the u32le read in writeIoBlock().
            for (int shift = 24; shift >= 0; shift -= 8)
                ids.append(char((m.id >> shift) & 0xFF));
            codes << m.code;
        }
        return answer(
            fc, ids, QStringLiteral("%1 modules %2").arg(m_modules.size()).arg(codes.join(QLatin1Char(','))));
    }
    case fcReadCouplerCfg: {
        const QByteArray block = SystemBlock::encode(settings);
        return answer(fc, block, bytesNote(block.size()));
    }
    case fcWriteCouplerCfg:
        return writeSystemBlock(data);
    case fcReadIoSlotsCfg:
        return answer(fc, m_ioBlock, bytesNote(m_ioBlock.size()));
    case fcWriteIoSlotsCfg:
        return writeIoBlock(data);
    case fcReadAddrTable:
        return answer(fc, m_addressTable, bytesNote(m_addressTable.size()));
    case fcWriteAddrTable:
        return writeAddressTable(data);
    case fcUpdateFirmware:
        return firmwarePacket(data);
    case fcSystemStatus: {
        const int s = status();
        return answer(fc, QByteArray(1, char(s)), QStringLiteral("status %1 (%2)").arg(s).arg(statusName(s)));
    }
    default:
        return exception(fc, illegalFunction, QStringLiteral("unknown function"));
    }
}

SimCoupler::Reply SimCoupler::writeSystemBlock(const QByteArray& data) {
    SimSettings next;
    try {
        // Decoded into a copy with the current settings as the second argument, so a block that is
        // refused halfway leaves the live settings untouched.
        next = SystemBlock::decode(data, settings);
    } catch (const std::invalid_argument& e) {
        return exception(fcWriteCouplerCfg, illegalDataValue, QString::fromUtf8(e.what()));
    }
    // Compared before the assignment below, which overwrites the old values. A change of alias,
    // keepalive or link-down behaviour alone does not restart the network.
    const bool networkChanged = next.ip != settings.ip || next.subnet != settings.subnet ||
                                next.gateway != settings.gateway || next.port != settings.port ||
                                next.dhcp != settings.dhcp;
    settings = next;
    Q_EMIT settingsChanged();
    QString note = QStringLiteral("stored: %1:%2 alias '%3' keepalive %4 ms link-down %5")
                       .arg(settings.ip)
                       .arg(settings.port)
                       .arg(settings.alias)
                       .arg(settings.connectionTimeoutMs)
                       .arg(settings.linkDownBehavior);
    if (networkChanged) {
        note += QStringLiteral(", network restarts");
        // Emitted before the reply is returned, so a directly connected slot runs while this
        // request is still being answered.
        Q_EMIT networkRestart();
    }
    return answer(fcWriteCouplerCfg, kWriteAck, note);
}

// Checks all eight records before storing anything, so a refused block leaves the old one in
// place. Storing it changes neither the register map nor the table state; the stop values in it
// are read only when the watchdog expires.
SimCoupler::Reply SimCoupler::writeIoBlock(const QByteArray& data) {
    if (data.size() != station::ioBlockSize)
        return exception(
            fcWriteIoSlotsCfg, illegalDataValue,
            QStringLiteral("block of %1 bytes, expected %2").arg(data.size()).arg(station::ioBlockSize));
    for (int k = 0; k < 8; ++k) {
        const int offset = k * station::ioRecordSize;
        const quint32 id = bytes::u32le(data, offset);
        // An id of zero or all ones marks an unused record; the rest of it is not checked, and it
        // may stand for a slot that holds a module.
        if (id == 0 || id == 0xFFFFFFFF)
            continue;
        if (k >= m_modules.size() || m_modules[k].id != id)
            return exception(fcWriteIoSlotsCfg, illegalDataValue,
                             QStringLiteral("record %1 names module %2, slot %1 holds %3")
                                 .arg(k + 1)
                                 .arg(id, 8, 16, QLatin1Char('0'))
                                 .arg(k < m_modules.size() ? m_modules[k].code : QStringLiteral("nothing")));
        // Byte 9 of a record is its count of configuration bytes, at most 64.
        if (quint8(data[offset + 9]) > 64)
            return exception(
                fcWriteIoSlotsCfg, illegalDataValue,
                QStringLiteral("record %1: %2 configuration bytes").arg(k + 1).arg(quint8(data[offset + 9])));
    }
    m_ioBlock = data;
    return answer(fcWriteIoSlotsCfg, kWriteAck, QStringLiteral("I/O configuration stored"));
}

// Only a malformed table is refused. A well-formed one that names other modules is stored and
// acknowledged; the client learns of the mismatch from the status.
SimCoupler::Reply SimCoupler::writeAddressTable(const QByteArray& data) {
    try {
        storeAddressTable(data);
    } catch (const std::invalid_argument& e) {
        return exception(fcWriteAddrTable, illegalDataValue, QString::fromUtf8(e.what()));
    }
    const int s = status();
    return answer(fcWriteAddrTable, kWriteAck,
                  QStringLiteral("address table stored: status %1 (%2)").arg(s).arg(statusName(s)));
}

SimCoupler::Reply SimCoupler::firmwarePacket(const QByteArray& data) {
    FirmwareReceiver::Page page;
    try {
        page = FirmwareReceiver::decode(data);
    } catch (const FirmwareReceiver::Malformed& e) {
        return exception(fcUpdateFirmware, illegalDataValue, QString::fromUtf8(e.what()));
    }
    // Forced refusals are counted per page and happen before the receiver sees the packet, so its
    // state does not advance. With a count of 2, the first two deliveries of the page are refused
    // and the third goes through.
    if (auto it = faults.nacks.find(page.pageIndex); it != faults.nacks.end() && it->second > 0) {
        --it->second;
        return answer(fcUpdateFirmware, kPageNack,
                      QStringLiteral("NACK page %1 (fault, %2 more)").arg(page.pageIndex).arg(it->second));
    }
    const FirmwareReceiver::Verdict verdict = m_firmware.receive(data);
    if (!verdict.ack)
        return answer(fcUpdateFirmware, kPageNack, QStringLiteral("NACK ") + verdict.reason);
    // m_imageDelivered makes sure one image is handed over once, even if its last page is sent
    // again. A newly completed image rearms it.
    if (verdict.imageComplete)
        m_imageDelivered = false;
    if (verdict.lastPage && !m_imageDelivered) {
        const QByteArray image = m_firmware.image();
        if (!firmwareOutPath.isEmpty()) {
            QSaveFile file(firmwareOutPath);
            // QSaveFile writes to a temporary file and replaces the target only in commit(), so a
            // failure keeps any earlier file whole. The page is then refused with m_imageDelivered
            // still false, so an accepted repeat of the last page tries the write again.
            if (!file.open(QIODevice::WriteOnly) || file.write(image) != image.size() || !file.commit())
                return answer(fcUpdateFirmware, kPageNack,
                              QStringLiteral("NACK %1: cannot write %2: %3")
                                  .arg(verdict.reason, firmwareOutPath, file.errorString()));
        }
        m_imageDelivered = true;
        takeFirmwareVersion(image);
        Q_EMIT firmwareImageReceived(image);
        return answer(fcUpdateFirmware, kPageAck,
                      QStringLiteral("ACK %1%2")
                          .arg(verdict.reason, firmwareOutPath.isEmpty()
                                                   ? QString()
                                                   : QStringLiteral(", written to ") + firmwareOutPath));
    }
    return answer(fcUpdateFirmware, kPageAck, QStringLiteral("ACK ") + verdict.reason);
}

void SimCoupler::takeFirmwareVersion(const QByteArray& image) {
    // The coupler restarts into the new image: its header names the version.
    if (image.size() < 534 || image.mid(512, 3) != "TAR")
        return;
    settings.versionMajor = quint8(image[515]);
    settings.versionMinor = quint8(image[516]);
    settings.versionPatch = quint8(image[517]);
    QByteArray suffix = image.mid(518, 16);
    // The suffix field has a fixed width of 16 bytes; a shorter text ends at the first zero byte,
    // a full one has none.
    if (const qsizetype end = suffix.indexOf('\0'); end >= 0)
        suffix.truncate(end);
    settings.preRelease = QString::fromLatin1(suffix).trimmed();
    Q_EMIT settingsChanged();
}

// ---- standard functions -------------------------------------------------------------------------

SimCoupler::Reply SimCoupler::standard(quint8 fc, const QByteArray& data) {
    switch (fc) {
    case fcReadCoils:
    case fcReadDiscreteInputs:
        return readBits(fc, data);
    case fcReadHoldingRegisters:
    case fcReadInputRegisters:
        return readRegisters(fc, data);
    case fcWriteSingleCoil:
    case fcWriteMultipleCoils:
        return writeCoils(fc, data);
    case fcWriteSingleRegister:
    case fcWriteMultipleRegisters:
        return writeRegisters(fc, data);
    default:
        return exception(fc, illegalFunction, QStringLiteral("unknown function"));
    }
}

namespace {
// These two registers belong to the coupler, not to the register map, so they work without an
// address table and after the watchdog has expired.
bool isCouplerRegister(int address) {
    return address == SimCoupler::watchdogRegister || address == SimCoupler::stateRegister;
}
} // namespace

SimCoupler::Reply SimCoupler::readBits(quint8 fc, const QByteArray& data) {
    if (data.size() != 4)
        return exception(fc, illegalDataValue,
                         QStringLiteral("request of %1 bytes, expected 4").arg(data.size()));
    const int address = bytes::u16be(data, 0);
    const int count = bytes::u16be(data, 2);
    if (count < 1 || count > 2000)
        return exception(fc, illegalDataValue, QStringLiteral("quantity %1").arg(count));
    const auto table = fc == fcReadCoils ? RegisterMap::Table::coils : RegisterMap::Table::discreteInputs;
    // Mapping is checked before the watchdog, so an unmapped address gives illegalAddress even in
    // wdtReached; only mapped ranges get serverFailure.
    if (!m_map.covers(table, address, count))
        return exception(fc, illegalAddress,
                         QStringLiteral("%1..%2 not mapped").arg(address).arg(address + count - 1));
    if (status() == wdtReached)
        return exception(fc, serverFailure, QStringLiteral("watchdog reached"));
    // Bits are packed lowest first and the last byte is padded with zeros. Ten bits need (10 + 7)
    // / 8 = 2 bytes, and the bit at i = 9 lands in byte 1 with mask 0x02.
    QByteArray bits((count + 7) / 8, '\0');
    // Taken once, so all inputs in one reply are sampled at the same simulated moment.
    const qint64 t = nowMs();
    for (int i = 0; i < count; ++i) {
        const bool on = table == RegisterMap::Table::coils ? m_map.coil(address + i)
                                                           : m_map.discreteInput(address + i, t);
        if (on)
            bits[i / 8] = char(quint8(bits[i / 8]) | (1 << (i % 8)));
    }
    return answer(fc, QByteArray(1, char(bits.size())) + bits,
                  QStringLiteral("%1 bits from %2").arg(count).arg(address));
}

SimCoupler::Reply SimCoupler::readRegisters(quint8 fc, const QByteArray& data) {
    if (data.size() != 4)
        return exception(fc, illegalDataValue,
                         QStringLiteral("request of %1 bytes, expected 4").arg(data.size()));
    const int address = bytes::u16be(data, 0);
    const int count = bytes::u16be(data, 2);
    // The reply states its length in a single byte; 125 registers make 250, which still fits.
    if (count < 1 || count > 125)
        return exception(fc, illegalDataValue, QStringLiteral("quantity %1").arg(count));
    const bool holding = fc == fcReadHoldingRegisters;
    const auto table = holding ? RegisterMap::Table::holdingRegisters : RegisterMap::Table::inputRegisters;
    bool onlyCoupler = true;
    // Checks the whole range before reading. A read of 200..201 sets onlyCoupler and is answered
    // in wdtReached too, so a client can see the state; 199..201 includes an I/O register and is
    // refused then.
    for (int a = address; a < address + count; ++a) {
        const bool coupler = holding && isCouplerRegister(a);
        onlyCoupler = onlyCoupler && coupler;
        if (!coupler && !m_map.find(table, a))
            return exception(fc, illegalAddress, QStringLiteral("register %1 not mapped").arg(a));
    }
    if (status() == wdtReached && !onlyCoupler)
        return exception(fc, serverFailure, QStringLiteral("watchdog reached"));
    QByteArray out(1, char(2 * count));
    const qint64 t = nowMs();
    for (int a = address; a < address + count; ++a) {
        int value = 0;
        if (holding && a == watchdogRegister)
            value = m_watchdogMs;
        else if (holding && a == stateRegister)
            value = status();
        else
            value = holding ? m_map.holdingRegister(a) : m_map.inputRegister(a, t);
        bytes::appendU16be(out, value);
    }
    return answer(fc, out, QStringLiteral("%1 registers from %2").arg(count).arg(address));
}

SimCoupler::Reply SimCoupler::writeCoils(quint8 fc, const QByteArray& data) {
    std::vector<bool> values;
    int address = 0;
    if (fc == fcWriteSingleCoil) {
        if (data.size() != 4)
            return exception(fc, illegalDataValue,
                             QStringLiteral("request of %1 bytes, expected 4").arg(data.size()));
        address = bytes::u16be(data, 0);
        const int v = bytes::u16be(data, 2);
        // The protocol allows just two values for a single coil: FF00 for on and 0000 for off.
        if (v != 0xFF00 && v != 0)
            return exception(fc, illegalDataValue,
                             QStringLiteral("coil value %1").arg(v, 4, 16, QLatin1Char('0')));
        values.push_back(v == 0xFF00);
    } else {
        if (data.size() < 5)
            return exception(fc, illegalDataValue, QStringLiteral("request of %1 bytes").arg(data.size()));
        address = bytes::u16be(data, 0);
        const int count = bytes::u16be(data, 2);
        const int byteCount = quint8(data[4]);
        // The quantity, the stated byte count and the real length must agree, which keeps the bit
        // loop below inside the data. Ten coils need a byte count of 2 and 7 bytes in all.
        if (count < 1 || count > 1968 || byteCount != (count + 7) / 8 || data.size() != 5 + byteCount)
            return exception(
                fc, illegalDataValue,
                QStringLiteral("quantity %1 with %2 data bytes").arg(count).arg(data.size() - 5));
        for (int i = 0; i < count; ++i)
            values.push_back(quint8(data[5 + i / 8]) & (1 << (i % 8)));
    }
    const int count = int(values.size());
    if (!m_map.covers(RegisterMap::Table::coils, address, count))
        return exception(fc, illegalAddress,
                         QStringLiteral("%1..%2 not mapped").arg(address).arg(address + count - 1));
    if (status() == wdtReached)
        return exception(fc, serverFailure, QStringLiteral("watchdog reached"));
    for (int i = 0; i < count; ++i)
        m_map.setCoil(address + i, values[size_t(i)]);
    // A single write is echoed whole; a multiple write is confirmed with its first four bytes, the
    // address and the quantity.
    const QByteArray echo = fc == fcWriteSingleCoil ? data : data.left(4);
    QStringList shown;
    for (int i = 0; i < count && i < 16; ++i)
        shown << (values[size_t(i)] ? QStringLiteral("1") : QStringLiteral("0"));
    return answer(fc, echo,
                  QStringLiteral("%1 coils from %2 written: %3%4")
                      .arg(count)
                      .arg(address)
                      .arg(shown.join(QLatin1Char(' ')), count > 16 ? QStringLiteral(" ...") : QString()));
}

std::optional<QString> SimCoupler::writeHolding(int address, quint16 value) {
    // Checks one write; nullopt when it may be applied.
    if (address == stateRegister)
        return QStringLiteral("register 201 is read-only");
    if (address == watchdogRegister) {
        // Zero is let through because it switches the watchdog off; 1 to 99 are refused. The upper
        // limit follows from the 16-bit register.
        if (value != 0 && value < minWatchdogMs)
            return QStringLiteral("watchdog time %1 ms (0 or %2..65535)").arg(value).arg(minWatchdogMs);
        return std::nullopt;
    }
    if (!m_map.find(RegisterMap::Table::holdingRegisters, address))
        return QStringLiteral("register %1 not mapped").arg(address);
    return std::nullopt;
}

SimCoupler::Reply SimCoupler::writeRegisters(quint8 fc, const QByteArray& data) {
    std::vector<quint16> values;
    int address = 0;
    if (fc == fcWriteSingleRegister) {
        if (data.size() != 4)
            return exception(fc, illegalDataValue,
                             QStringLiteral("request of %1 bytes, expected 4").arg(data.size()));
        address = bytes::u16be(data, 0);
        values.push_back(quint16(bytes::u16be(data, 2)));
    } else {
        if (data.size() < 5)
            return exception(fc, illegalDataValue, QStringLiteral("request of %1 bytes").arg(data.size()));
        address = bytes::u16be(data, 0);
        const int count = bytes::u16be(data, 2);
        const int byteCount = quint8(data[4]);
        // Besides the protocol limit of 123 registers, the lengths must agree so that the reads at
        // 5 + 2 * i stay inside the data: two registers need a byte count of 4 and 9 bytes in all.
        if (count < 1 || count > 123 || byteCount != 2 * count || data.size() != 5 + byteCount)
            return exception(
                fc, illegalDataValue,
                QStringLiteral("quantity %1 with %2 data bytes").arg(count).arg(data.size() - 5));
        for (int i = 0; i < count; ++i)
            values.push_back(quint16(bytes::u16be(data, 5 + 2 * i)));
    }
    // Check every register first: a refused write changes nothing.
    bool onlyCoupler = true;
    for (size_t i = 0; i < values.size(); ++i) {
        const int a = address + int(i);
        onlyCoupler = onlyCoupler && isCouplerRegister(a);
        if (auto why = writeHolding(a, values[i])) {
            // The watchdog register exists, so a refusal there can only concern the value.
            // Elsewhere the address is at fault, and that includes writing the read-only state
            // register.
            const bool badValue = a == watchdogRegister;
            return exception(fc, badValue ? illegalDataValue : illegalAddress, *why);
        }
    }
    // A write to the watchdog register alone passes in wdtReached, because it is what ends that
    // state. If the same request also touches an I/O register, it is refused as a whole.
    if (status() == wdtReached && !onlyCoupler)
        return exception(fc, serverFailure, QStringLiteral("watchdog reached"));
    for (size_t i = 0; i < values.size(); ++i) {
        const int a = address + int(i);
        if (a == watchdogRegister)
            setWatchdogMs(values[i]);
        else
            m_map.setHoldingRegister(a, values[i]);
    }
    const QByteArray echo = fc == fcWriteSingleRegister ? data : data.left(4);
    QStringList shown;
    // The log note lists at most 16 values, though all of them were written.
    for (size_t i = 0; i < values.size() && i < 16; ++i)
        shown << QString::number(values[i]);
    return answer(
        fc, echo,
        QStringLiteral("%1 registers from %2 written: %3%4")
            .arg(values.size())
            .arg(address)
            .arg(shown.join(QLatin1Char(' ')), values.size() > 16 ? QStringLiteral(" ...") : QString()));
}

} // namespace tarvek::sim
