// The address table (0x55 read, 0x54 write): thirty 16-byte records, one per register block of
// a slot and one per slot with status bytes, and the register addresses across all slots.

#include "coupler/Tarvek.h"

#include "common/Errors.h"
#include "common/Log.h"
#include "link/ModbusClientImpl.h"
#include "modules/StationNumbering.h"

#include <QStringList>

#include <set>

namespace tarvek {

namespace {
constexpr quint32 notConfigured = 0xFFFFFFFFu;
constexpr int statusReportCode = 5;

QString hex8(quint32 id) {
    return QStringLiteral("%1").arg(id, 8, 16, QChar('0'));
}
} // namespace

// Works in passes so that the slots change only after the whole table has been accepted: decode,
// check the configured modules against the attached ones, rebuild the blocks in a separate list,
// then clear and refill the slots. A mismatch or a malformed record throws while the old
// descriptors are still in place.
void Tarvek::applyModbusDescriptors(const QByteArray& table) {
    std::vector<MbTableRecord> records;
    // Record k starts at k times the record size, so with 16-byte records record 2 starts at byte
    // 32. The table must hold all addrTableRecords records; getModbusDescriptors() checks the
    // length before calling.
    for (int k = 0; k < addrTableRecords; ++k)
        records.push_back(MbTableRecord::decode(table, qsizetype(k) * MbTableRecord::size));

    for (const auto& r : records)
        diagLog(QStringLiteral("ID: %1, RegType: %2, TempOptions: %3, BytesPerChannel: %4, RegAmount: %5, "
                               "PosStart: %6, ChannelNumber: %7, SlotIndex: %8")
                    .arg(r.id)
                    .arg(r.regType)
                    .arg(r.tempOptions)
                    .arg(r.bytesPerChannel)
                    .arg(r.regAmount)
                    .arg(r.posStart)
                    .arg(r.channelNumber)
                    .arg(r.slotIndex));

    // Check pass: which modules the device has configured, and at which positions.
    std::vector<std::pair<quint32, int>> configured;
    for (const auto& r : records) {
        // Status records are passed over before their ID is looked at, so they neither count as a
        // configured module nor end the list.
        if (r.regType == statusReportCode) {
            diagLog(QStringLiteral("Skipping status report register type"));
            continue;
        }
        // Leaves at once without an error: the slots keep their descriptors, and the
        // additional-module fields keep their values.
        if (r.id == notConfigured) {
            diagLog(QStringLiteral("Not configured"));
            return;
        }
        if (r.id == 0) {
            diagLog(QStringLiteral("Found end of descriptor list (ID=0)"));
            break;
        }
        configured.emplace_back(r.id, r.slotIndex);
        diagLog(QStringLiteral("Added ID: 0x%1, Index: %2").arg(hex8(r.id)).arg(r.slotIndex));
    }

    std::set<int> indexes;
    for (const auto& c : configured)
        indexes.insert(c.second);
    // Counts distinct slot indexes, not records, because a module can have several register
    // blocks. Records with slot indexes 1, 1 and 2 give m = 2.
    const int m = int(indexes.size());
    diagLog(QStringLiteral("Max slot index from configuration: %1").arg(m));

    const int attached = int(slots.size());
    if (attached < m) {
        diagLog(QStringLiteral("Error: Number of configured modules (%1) exceeds attached modules (%2)")
                    .arg(m)
                    .arg(attached));
        throw TarvekException(QStringLiteral("Number of configured modules %1 exceeds attached modules %2")
                                  .arg(m)
                                  .arg(attached));
    }
    // The first m attached slots must each appear in the table with both the same ID and the same
    // slot index. The right module at another index therefore fails too. Slots after the first m
    // are not checked; they are counted as additional modules at the end.
    for (int p = 1; p <= m; ++p) {
        const SlotIoCfg& cfg = slots[size_t(p - 1)]->slotCfg;
        const bool found = std::any_of(configured.begin(), configured.end(), [&](const auto& c) {
            return c.first == cfg.id && c.second == cfg.slotIndex;
        });
        if (!found) {
            diagLog(QStringLiteral("Error: Slot %1 (ID: 0x%2, Index: %3) not found in configuration")
                        .arg(p)
                        .arg(hex8(cfg.id))
                        .arg(cfg.slotIndex));
            throw TarvekException(QStringLiteral("Attached modules do not match configuration"));
        }
    }

    // Every block of the rebuild pass is decoded before any slot is cleared, so a malformed
    // record (register type above 5, temperature option above 2) changes nothing.
    std::vector<ModbusDescriptor> rebuilt;
    // This loop and the refill loop below must stop and skip on the same records, since the refill
    // takes entries from rebuilt by counting.
    for (const auto& r : records) {
        if (r.id == 0)
            break;
        if (r.regType == statusReportCode)
            continue;
        try {
            rebuilt.push_back(ModbusDescriptor::fromMbTableRecord(r));
        } catch (const std::out_of_range& e) {
            throw TarvekException(QStringLiteral("Malformed address table record for module 0x%1: %2")
                                      .arg(hex8(r.id), QString::fromUtf8(e.what())));
        }
    }

    diagLog(QStringLiteral("Clearing descriptors for configured slots (up to index %1)").arg(m));
    // Only the first m slots are emptied; additional modules beyond them keep the descriptors they
    // have.
    for (int p = 0; p < m; ++p)
        slots[size_t(p)]->slotMapDescriptor.clear();

    size_t next = 0;
    for (const auto& r : records) {
        if (r.id == 0) {
            diagLog(QStringLiteral("Reached end of descriptor list"));
            break;
        }
        if (r.regType == statusReportCode) {
            diagLog(QStringLiteral("Skipping status report descriptor"));
            continue;
        }
        // next advances only for records that were decoded into rebuilt, which keeps the two lists
        // in step. It has to move before the owner is looked up, because a record without an owner
        // still used up its entry.
        const ModbusDescriptor& d = rebuilt[next++];
        diagLog(QStringLiteral("Processing descriptor: ID=0x%1, RegType=%2, SlotIndex=%3")
                    .arg(hex8(d.id), toText(d.regType))
                    .arg(d.slotIndex));
        // The owner is found by its stored slot index, not by its position in slots.
        auto owner = std::find_if(slots.begin(), slots.end(),
                                  [&](const auto& s) { return s->slotCfg.slotIndex == d.slotIndex; });
        if (owner == slots.end()) {
            diagLog(QStringLiteral("Warning: Could not find slot with index %1 to add descriptor")
                        .arg(d.slotIndex));
            continue;
        }
        (*owner)->slotMapDescriptor.push_back(d);
        diagLog(QStringLiteral("Added Modbus descriptor for slot %1 (ID: 0x%2, Index: %3)")
                    .arg((*owner)->slotCfg.name, hex8(d.id))
                    .arg(d.slotIndex));
    }

    // Reset first, so that a count from an earlier read does not survive when every module is now
    // configured. With 5 attached and 3 configured the count becomes 2.
    additionalModules = false;
    additionalModulesCount = 0;
    if (attached > m) {
        additionalModules = true;
        additionalModulesCount = attached - m;
        diagLog(QStringLiteral("Detected %1 additional modules beyond configured slots")
                    .arg(additionalModulesCount));
    }
}

// Connects if needed, reads the table and applies it. A missing connection or a reply of the wrong
// length is noted in failedSteps and ends the read quietly, while exceptions from the request or
// from applyModbusDescriptors() go on to the caller.
QCoro::Task<void> Tarvek::getModbusDescriptors() {
    QCoro::Task<void> connecting = _connect();
    co_await std::move(connecting);
    if (!isConnected || !client) {
        diagLog(QStringLiteral("Failed to connect to device for reading Modbus descriptors"));
        failedSteps << QStringLiteral("Address table not read: no connection to ") + ip;
        co_return;
    }
    auto readModbusAddrTableRequest = client->readModbusAddrTable();
    const QByteArray table = co_await readModbusAddrTableRequest;
    diagLog(QStringLiteral("\nReceived Modbus descriptors from device..."));
    diagLog(QStringLiteral("Response length: %1").arg(table.size()));
    if (table.size() != addrTableLength) {
        diagLog(QStringLiteral("Response length is not valid"));
        failedSteps << QStringLiteral("Address table reply of %1 bytes, expected %2")
                           .arg(table.size())
                           .arg(addrTableLength);
        co_return;
    }
    applyModbusDescriptors(table);
}

// Builds the table to write, slot by slot: the ordinary blocks first, then one status record if
// the slot has status bytes. It also updates the slot index in the slots' own descriptors.
QByteArray Tarvek::generateMbDescriptorPayload() {
    // Count first: a table that does not fit is refused before anything is written.
    int needed = 0;
    // Must count by the same rules as the writing loop below. A slot with two ordinary blocks and
    // status bytes needs 3 records, however many numbered status blocks it holds.
    for (const auto& slot : slots) {
        for (const auto& d : slot->slotMapDescriptor)
            if (!numbering::isNumberedStatusBlock(d))
                ++needed;
        if (slot->slotCfg.statusBytes > 0)
            ++needed;
    }
    if (needed > addrTableRecords)
        throw TarvekException(
            QStringLiteral("The address table holds at most %1 records; this station needs %2")
                .arg(addrTableRecords)
                .arg(needed));

    // Starts as zeros at full length, so records after the last one written stay zero.
    QByteArray table(addrTableLength, '\0');
    int offset = 0;
    for (auto& slot : slots) {
        for (auto& d : slot->slotMapDescriptor) {
            if (numbering::isNumberedStatusBlock(d))
                continue; // status bits: the status descriptor below stands for them
            // Taken afresh from the slot, so a block cannot go out with an index from an earlier
            // position.
            d.slotIndex = slot->slotCfg.slotIndex;
            table.replace(offset, 16, d.generateMbTableMsg());
            offset += 16;
        }
        if (slot->slotCfg.statusBytes > 0) {
            // Unlike the blocks above, the status descriptor's slot index is not refreshed here;
            // updateStatusBitDescIndex() copies it and has to run first if indexes changed.
            table.replace(offset, 16, slot->statusDescriptor.generateStatusDescriptorMsg());
            offset += 16;
        }
    }
    QStringList numbers;
    for (char c : table)
        numbers << QString::number(quint8(c));
    diagLog(QStringLiteral("[") + numbers.join(QStringLiteral(", ")) + QStringLiteral("]"));
    return table;
}

// Gives false when there is no connection and throws when the write itself fails. The table is
// taken by value, so the coroutine keeps its own copy while it is suspended.
QCoro::Task<bool> Tarvek::setModbusDescriptors(QByteArray table) {
    QCoro::Task<void> connecting = _connect();
    co_await std::move(connecting);
    if (!isConnected || !client)
        co_return false;
    const QString target = QStringLiteral("%1:%2").arg(ip).arg(port);
    try {
        auto writeModbusAddrTableRequest = client->writeModbusAddrTable(table);
        co_await writeModbusAddrTableRequest;
    } catch (const std::exception& e) {
        logDeviceWrite(QStringLiteral("Modbus address table"), target,
                       QStringLiteral("failed: ") + errorText(e));
        // Rethrown after logging, so the caller still learns of the failure and the log records
        // both outcomes.
        throw;
    }
    logDeviceWrite(QStringLiteral("Modbus address table"), target, QStringLiteral("ok"));
    co_return true;
}

void Tarvek::updateMbSlotsDescriptors() {
    // Numbers the whole station in one go, since the register addresses run across all slots.
    numbering::applyNumbering(slots, numbering::numberStation(slots));
    // The widths the coupler gives its bit and holding tables.
    for (auto& slot : slots)
        for (auto& d : slot->slotMapDescriptor) {
            // Status blocks keep the width they have, even when their register type is one of
            // those below.
            if (d.ioType == SlotIoType::status)
                continue;
            if (d.regType == MbRegTypes::coil || d.regType == MbRegTypes::inputStatus)
                d.regLengthBits = 1;
            else if (d.regType == MbRegTypes::holding)
                d.regLengthBits = 16;
        }
}

// Sets up the status bits of slots that have status bytes; the others are left alone.
void Tarvek::updateStatusBitDescriptors() {
    for (auto& slot : slots)
        if (slot->slotCfg.statusBytes > 0)
            slot->initializeStatusBits();
}

// Copies the current slot index into each status descriptor in use, which
// generateMbDescriptorPayload() then writes as it stands.
void Tarvek::updateStatusBitDescIndex() {
    for (auto& slot : slots)
        if (slot->slotCfg.statusBytes > 0)
            slot->statusDescriptor.slotIndex = slot->slotCfg.slotIndex;
}

void Tarvek::generateTarvekModbusTable() {
    // The qualifier selects the free function; the bare name would find this member instead.
    couplerDescriptors = tarvek::generateTarvekModbusTable();
}

} // namespace tarvek
