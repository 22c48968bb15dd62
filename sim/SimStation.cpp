/*
 * Turns a list of module codes into the byte images a coupler would hold for them. modulesFor
 * normalises and validates the codes, and its result feeds ioBlockFor and addressTableFor, which
 * each build fresh slot objects through slotsFor and pad their output to a fixed size. The
 * remaining two builders need no modules and mark a device without configuration with FF bytes
 * over a zeroed block. No state is kept between calls.
 */
#include "sim/SimStation.h"

#include "modules/Catalogue.h"
#include "modules/CreateSlot.h"
#include "modules/StationNumbering.h"

#include <memory>
#include <stdexcept>
#include <vector>

namespace tarvek::sim::station {

namespace {

// Builds one slot object per module in list order, so a code that appears twice gives two separate
// slots. The caller owns the result and may change it freely.
std::vector<std::unique_ptr<Slot>> slotsFor(const QList<SimModule>& modules) {
    std::vector<std::unique_ptr<Slot>> slots;
    for (const SimModule& m : modules) {
        auto slot = CreateSlot::createSlotByCode(m.code);
        if (!slot)
            throw std::invalid_argument(("unknown module model " + m.code).toStdString());
        // The index is taken before the push, so the first slot gets 0 + 1 = 1 and the numbering
        // starts at one.
        slot->slotCfg.slotIndex = int(slots.size()) + 1;
        slots.push_back(std::move(slot));
    }
    return slots;
}

} // namespace

QStringList defaultModules() {
    return {QStringLiteral("TK-102"), QStringLiteral("TK-206"), QStringLiteral("TK-301"),
            QStringLiteral("TK-403"), QStringLiteral("TK-410"), QStringLiteral("TK-503"),
            QStringLiteral("TK-601")};
}

QList<SimModule> modulesFor(const QStringList& codes) {
    // The count is checked before any lookup, so an overlong list is reported as such even when it
    // also holds an unknown code.
    if (codes.size() > maxModules)
        throw std::invalid_argument(QStringLiteral("%1 modules given, a coupler carries at most %2")
                                        .arg(codes.size())
                                        .arg(maxModules)
                                        .toStdString());
    QList<SimModule> out;
    for (const QString& raw : codes) {
        // A code typed as " tk-102 " is looked up as "TK-102"; the error below still quotes the
        // text as it was given.
        const QString code = raw.trimmed().toUpper();
        const ModelInfo* model = findModelByCode(code);
        if (!model)
            throw std::invalid_argument(("unknown module model " + raw).toStdString());
        out.append(SimModule{model->code, model->id});
    }
    return out;
}

QString otherModel(const QString& code) {
    // The first catalogue entry with a different code wins. The given code itself comes back only
    // when the catalogue has no other.
    for (const ModelInfo& model : moduleCatalogue()) {
        if (model.code != code)
            return model.code;
    }
    return code;
}

// Expects at most maxModules modules, the limit modulesFor enforces, because the block has room
// for eight records. Records past the last module stay zero.
QByteArray ioBlockFor(const QList<SimModule>& modules) {
    const auto slots = slotsFor(modules);
    QByteArray block(ioBlockSize, '\0');
    for (size_t i = 0; i < slots.size(); ++i) {
        QByteArray record = slots[i]->slotCfg.generateIoCfgMsg();
        record.replace(SlotIoCfg::stopValuesOffset, SlotIoCfg::stopValuesSize,
                       QByteArray(SlotIoCfg::stopValuesSize, char(0xFF)));
        // Module 2 (i = 1) fills bytes 90 to 179. The record must be exactly ioRecordSize bytes
        // long, because replace would otherwise resize the block and shift the records after it.
        block.replace(qsizetype(i) * ioRecordSize, ioRecordSize, record);
    }
    return block;
}

QByteArray addressTableFor(const QList<SimModule>& modules) {
    auto slots = slotsFor(modules);
    // Numbering looks at the whole station and must be applied before the loop below serialises
    // the descriptors.
    numbering::applyNumbering(slots, numbering::numberStation(slots));
    QByteArray table;
    for (auto& slot : slots) {
        const int index = slot->slotCfg.slotIndex;
        for (ModbusDescriptor& d : slot->slotMapDescriptor) {
            if (numbering::isNumberedStatusBlock(d))
                continue; // the status descriptor stands for the status bits
            d.slotIndex = index;
            table.append(d.generateMbTableMsg());
        }
        if (slot->slotCfg.statusBytes > 0) {
            slot->statusDescriptor.slotIndex = index;
            table.append(slot->statusDescriptor.generateStatusDescriptorMsg());
        }
    }
    // Checked after all records are built, so that the message can give the full need: 31 records
    // of 16 bytes are 496 bytes, above the 480 available. It also keeps the padding length below
    // from going negative.
    if (table.size() > addressTableSize)
        throw std::invalid_argument(
            QStringLiteral("the modules need %1 address-table records, the table holds 30")
                .arg(table.size() / 16)
                .toStdString());
    table.append(QByteArray(addressTableSize - table.size(), '\0'));
    return table;
}

QByteArray unusedIoBlock() {
    QByteArray block(ioBlockSize, '\0');
    for (int k = 0; k < 8; ++k) {
        // The first four bytes of a record are its id; between the id and the stop values the
        // record stays zero.
        block.replace(k * ioRecordSize, 4, QByteArray(4, char(0xFF)));
        block.replace(k * ioRecordSize + SlotIoCfg::stopValuesOffset, SlotIoCfg::stopValuesSize,
                      QByteArray(SlotIoCfg::stopValuesSize, char(0xFF)));
    }
    return block;
}

QByteArray noAddressTable() {
    QByteArray table(addressTableSize, '\0');
    table.replace(0, 4, QByteArray(4, char(0xFF)));
    return table;
}

} // namespace tarvek::sim::station
