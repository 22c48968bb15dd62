// Station files: the slot list as a JSON array of slot records ("slotCfg", "slotMapDescriptor",
// "statusDescriptor"), slot 1 first. Loading checks every record before any slot changes.

#include "coupler/Tarvek.h"

#include "common/Errors.h"
#include "common/Log.h"
#include "modules/CreateSlot.h"
#include "modules/StationNumbering.h"
#include "modules/StopValues.h"

#include <nlohmann/json.hpp>

#include <QRegularExpression>

namespace tarvek {

namespace {
using ordered_json = nlohmann::ordered_json;

// The module ID of one file record: element "slotCfg" then "id", an integer.
quint32 recordId(const ordered_json& element, size_t position) {
    const QString where = QStringLiteral("Slot record %1: ").arg(position + 1);
    if (!element.is_object())
        throw TarvekException(where + QStringLiteral("not a JSON object"));
    const auto cfg = element.find("slotCfg");
    if (cfg == element.end() || !cfg->is_object())
        throw TarvekException(where + QStringLiteral("\"slotCfg\" is missing or not an object"));
    const auto id = cfg->find("id");
    if (id == cfg->end() || !id->is_number_integer())
        throw TarvekException(where + QStringLiteral("\"slotCfg\" \"id\" is missing or not an integer"));
    if (id->is_number_unsigned() ? id->get<unsigned long long>() > 0xFFFFFFFFull
                                 : (id->get<long long>() < 0 || id->get<long long>() > 0xFFFFFFFFll))
        throw TarvekException(where + QStringLiteral("\"slotCfg\" \"id\" is not a 32-bit module ID"));
    return quint32(id->get<unsigned long long>());
}
} // namespace

namespace {
QString notValidJsonText(const std::exception& parseError) {
    // The parser's message names the place as "at line L, column C"; the rest of it (its error
    // numbers and token names) means nothing to the user.
    static const QRegularExpression place(QStringLiteral("at line (\\d+), column (\\d+)"));
    const QRegularExpressionMatch m = place.match(QString::fromUtf8(parseError.what()));
    if (!m.hasMatch())
        return QStringLiteral("The file is not valid JSON.");
    return QStringLiteral("The file is not valid JSON (line %1, column %2).")
        .arg(m.captured(1), m.captured(2));
}
} // namespace

QString Tarvek::getSlotsConfigFile() const {
    ordered_json records = ordered_json::array();
    for (const auto& slot : slots)
        records.push_back(slot->toJson());
    return QString::fromStdString(records.dump());
}

void Tarvek::setSlotsConfigFile(const QString& text) {
    // 1. The text must be a JSON array.
    if (text.trimmed().isEmpty())
        throw TarvekException(QStringLiteral("This file is empty"));
    ordered_json file;
    try {
        file = ordered_json::parse(text.toStdString());
    } catch (const nlohmann::json::exception& e) {
        throw TarvekException(notValidJsonText(e));
    }
    if (!file.is_array())
        throw TarvekException(QStringLiteral("This is not a station file: expected a list of slots"));

    // 2. With no slots, the station is built from the file (kept aside until every check passed).
    std::vector<std::unique_ptr<Slot>> created;
    const bool building = slots.empty();
    if (building) {
        if (file.size() > size_t(maxSlots))
            throw TarvekException(QStringLiteral("The file holds %1 slot records; a coupler takes at most %2")
                                      .arg(file.size())
                                      .arg(maxSlots));
        for (size_t i = 0; i < file.size(); ++i)
            created.push_back(CreateSlot::createSlot(recordId(file[i], i)));
    }
    const auto& target = building ? created : slots;

    // 3. and 4. Same number of slots, same module IDs.
    if (target.size() != file.size())
        throw TarvekException(QStringLiteral("Different number of Slots"));
    for (size_t i = 0; i < target.size(); ++i) {
        if (target[i]->slotCfg.id != recordId(file[i], i))
            throw TarvekException(QStringLiteral("Slot ") + QString::number(i + 1) +
                                  QStringLiteral(" ID mismatch"));
    }

    // Every record is read into a scratch slot of its model first: a record that fromJson rejects,
    // or whose configuration data could not be encoded for the device, leaves the station as it was.
    std::vector<std::unique_ptr<Slot>> scratches;
    for (size_t i = 0; i < target.size(); ++i) {
        scratches.push_back(CreateSlot::createSlot(target[i]->slotCfg.id));
        const auto& scratch = scratches.back();
        try {
            scratch->fromJson(file[i]);
        } catch (const TarvekException& e) {
            throw TarvekException(QStringLiteral("Slot %1: %2").arg(i + 1).arg(e.message()));
        } catch (const std::exception& e) {
            throw TarvekException(QStringLiteral("Slot %1: %2").arg(i + 1).arg(errorText(e)));
        }
        try {
            (void)scratch->slotCfg.generateIoCfgMsg();
        } catch (const TarvekException& e) {
            throw TarvekException(
                QStringLiteral("Slot %1: the configuration data cannot be sent to a coupler (%2)")
                    .arg(i + 1)
                    .arg(e.message()));
        }
        // An output's value in stop mode is a safety setting: one the coupler cannot take is
        // refused here rather than sent.
        if (const auto bad = stopvalues::firstAboveMax(scratch->slotCfg))
            throw TarvekException(
                QStringLiteral("Slot %1, %2").arg(i + 1).arg(stopvalues::outOfRangeText(*bad)));
    }

    // The blocks of the whole station, numbered as the coupler numbers them, must fit the 16-bit
    // register numbering.
    numbering::checkRegisterNumbering(scratches);

    // 5. Load each record into its slot, then let the slot digest its configuration data.
    if (building) {
        for (auto& slot : created)
            addSlot(std::move(slot));
    }
    for (size_t i = 0; i < slots.size(); ++i) {
        Slot& slot = *slots[i];
        slot.fromJson(file[i]);
        try {
            slot.digestConfigData();
        } catch (const std::exception& e) {
            diagLog(errorText(e));
        }
    }

    // 6. Number the register map of the whole station again.
    updateMbSlotsDescriptors();
}

} // namespace tarvek
