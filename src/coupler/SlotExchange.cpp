// Which modules are attached (0x49) and the I/O configuration block of all slots (0x53 read,
// 0x52 write): eight 90-byte records, record k for the slot at position k + 1.

#include "coupler/DeviceModuleCheck.h"
#include "coupler/Tarvek.h"

#include "common/Bytes.h"
#include "common/Errors.h"
#include "common/Log.h"
#include "link/ModbusClientImpl.h"
#include "modules/CreateSlot.h"

namespace tarvek {

namespace {
// A configuration record with this ID is skipped, just like one with ID 0.
constexpr quint32 unusedRecord = 0xFFFFFFFFu;
} // namespace

// Takes ownership of the slot and renumbers the whole list, so slotIndex is the position in slots
// plus 1.
void Tarvek::addSlot(std::unique_ptr<Slot> slot) {
    slots.push_back(std::move(slot));
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i]->slotCfg.slotIndex = int(i) + 1;
}

// Decodes the 0x49 reply without touching a coupler. The result keeps the zero entries, and an
// empty reply gives an empty list. IDs are big-endian here: the bytes 00 00 01 02 give 0x102.
std::vector<quint32> Tarvek::parseSlotIds(const QByteArray& reply) {
    if (reply.size() % 4 != 0)
        throw TarvekException(
            QStringLiteral("Malformed slot ID list: %1 bytes is not a multiple of 4").arg(reply.size()));
    std::vector<quint32> ids;
    for (int off = 0; off < reply.size(); off += 4)
        ids.push_back(bytes::u32be(reply, off)); // the length is a multiple of 4
    // Only non-zero IDs count against maxSlots, so a list padded with empty entries may be longer
    // than that.
    const auto attached = std::count_if(ids.begin(), ids.end(), [](quint32 id) { return id != 0; });
    if (attached > maxSlots)
        throw TarvekException(QStringLiteral("Malformed slot ID list: %1 modules reported, at most %2 fit")
                                  .arg(attached)
                                  .arg(maxSlots));
    return ids;
}

// The slots are dropped before connecting, so without a connection the coupler ends up with none
// and the reason goes to failedSteps. A failed request throws.
QCoro::Task<void> Tarvek::pollSlotsIds() {
    slots.clear();
    QCoro::Task<void> connecting = _connect();
    co_await std::move(connecting);
    if (!isConnected || !client) {
        failedSteps << QStringLiteral("Slot IDs not read: no connection to ") + ip;
        co_return;
    }
    const ModbusResult request = client->requestSlotIDs();
    const QByteArray reply = co_await request;
    applySlotIds(reply);
}

void Tarvek::applySlotIds(const QByteArray& reply) {
    slots.clear();
    // The whole list is checked before any slot is made, so a malformed reply leaves no half station.
    const std::vector<quint32> ids = parseSlotIds(reply);

    for (quint32 id : ids) {
        diagLog(QStringLiteral("Slot ID: ") + QString::number(id, 16));
        // Empty entries get no slot: a reply of A, 0, B gives A index 1 and B index 2.
        if (id != 0)
            addSlot(CreateSlot::createSlot(id));
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        diagLog(QStringLiteral("Set index %1 to slot %2").arg(i + 1).arg(slots[i]->slotCfg.name));
        slots[i]->slotCfg.slotIndex = int(i) + 1;
    }
    updateMbSlotsDescriptors();
}

// Hands each used record to the slot at the same position. The first record that does not fit its
// slot ends the walk, and the slots filled before it keep their new data.
void Tarvek::applySlotConfig(const QByteArray& block) {
    if (block.size() < ioSlotsCfgLength)
        throw TarvekException(QStringLiteral("I/O configuration reply too short: %1 bytes, expected %2")
                                  .arg(block.size())
                                  .arg(ioSlotsCfgLength));
    for (int k = 0; k < maxSlots; ++k) {
        const QByteArray record = block.mid(k * SlotIoCfg::recordSize, SlotIoCfg::recordSize);
        // Little-endian, unlike the IDs in the 0x49 list. With 90-byte records, record 2 starts at
        // byte 180.
        const quint32 id = bytes::u32le(record, 0); // the block is long enough for every record
        // An unused record is passed over without ending the walk, and record k still belongs to
        // slots[k] after it.
        if (id == 0 || id == unusedRecord)
            continue;
        const SlotIoCfg decoded(record);
        // A record beyond the attached slots, or for another module, ends the read quietly.
        if (size_t(k) >= slots.size())
            return;
        Slot& slot = *slots[size_t(k)];
        // The data size has to agree as well as the ID, so a slot never takes configuration of
        // another length.
        if (decoded.id != slot.slotCfg.id || decoded.configBytes != slot.slotCfg.configBytes)
            return;
        slot.setSlotCfg(decoded.configData, decoded.configBytes, decoded.stopValues);
        // The raw data is already stored at this point. A slot that cannot digest it is logged,
        // and the remaining records are still applied.
        try {
            slot.digestConfigData();
        } catch (const std::exception& e) {
            diagLog(errorText(e));
        }
    }
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i]->slotCfg.slotIndex = int(i) + 1;
}

// Gives true for a match and false without a connection; a list that cannot be read or that
// differs is thrown with its details.
QCoro::Task<bool> Tarvek::checkSlotsAgainstDevice() {
    QCoro::Task<void> connecting = _connect();
    co_await std::move(connecting);
    if (!isConnected || !client)
        co_return false;
    // The link has to be open by now, because checkDeviceModules does not connect by itself.
    QCoro::Task<DeviceModuleCheck> checking = checkDeviceModules(*this);
    const DeviceModuleCheck check = co_await std::move(checking);
    using Result = DeviceModuleCheck::Result;
    const auto name = [](quint32 id) { return QStringLiteral("0x%1").arg(id, 8, 16, QChar('0')); };
    switch (check.result) {
    case Result::matches:
        co_return true;
    case Result::notConnected:
        co_return false;
    case Result::unreadable:
    case Result::timedOut:
        throw TarvekException(
            QStringLiteral("The device's module list could not be read (%1)").arg(check.reason));
    case Result::different:
        break;
    }
    // A negative slot means the counts differ. Past this test the index is valid in both ID lists.
    if (check.slot < 0)
        throw TarvekException(QStringLiteral("The device has %1 module(s), the configuration %2")
                                  .arg(check.deviceIds.size())
                                  .arg(check.stationIds.size()));
    const size_t i = size_t(check.slot);
    throw TarvekException(QStringLiteral("Slot %1: the device has module %2, the configuration %3")
                              .arg(i + 1)
                              .arg(name(check.deviceIds[i]), name(check.stationIds[i])));
}

// The slots have to be in place first, as pollSlotsIds leaves them: with an empty list the first
// used record ends the walk and nothing is applied.
QCoro::Task<void> Tarvek::getSlotConfig() {
    QCoro::Task<void> connecting = _connect();
    co_await std::move(connecting);
    if (!isConnected || !client) {
        failedSteps << QStringLiteral("I/O configuration not read: no connection to ") + ip;
        co_return;
    }
    auto readIOSlotsCfgRequest = client->readIOSlotsCfg();
    const QByteArray block = co_await readIOSlotsCfgRequest;
    applySlotConfig(block);
}

// Builds the block that applySlotConfig reads. Positions without a slot stay all zero, which reads
// back as ID 0 and is skipped.
QByteArray Tarvek::generateIoSlotsCfgPayload() const {
    if (slots.size() > size_t(maxSlots))
        throw TarvekException(
            QStringLiteral("At most %1 slots fit the I/O configuration block").arg(maxSlots));
    QByteArray block(ioSlotsCfgLength, '\0');
    // QByteArray::replace changes the size when the new text has another length, so
    // generateIoCfgMsg has to give exactly recordSize bytes or the later records would shift.
    for (size_t i = 0; i < slots.size(); ++i)
        block.replace(int(i) * SlotIoCfg::recordSize, SlotIoCfg::recordSize,
                      slots[i]->getSlotCfg().generateIoCfgMsg());
    return block;
}

// False means there was no connection and nothing was sent. A failed write is logged and then
// thrown on, so true is returned only after the write has completed.
QCoro::Task<bool> Tarvek::setSlotConfig(QByteArray block) {
    QCoro::Task<void> connecting = _connect();
    co_await std::move(connecting);
    if (!isConnected || !client)
        co_return false;
    const QString target = QStringLiteral("%1:%2").arg(ip).arg(port);
    try {
        auto writeIOSlotsCfgRequest = client->writeIOSlotsCfg(block);
        co_await writeIOSlotsCfgRequest;
    } catch (const std::exception& e) {
        logDeviceWrite(QStringLiteral("I/O module configuration"), target,
                       QStringLiteral("failed: ") + errorText(e));
        throw;
    }
    logDeviceWrite(QStringLiteral("I/O module configuration"), target, QStringLiteral("ok"));
    co_return true;
}

} // namespace tarvek
