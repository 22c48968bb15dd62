/*
 * Compares the modules the device reports with the slots the coupler object holds.
 * checkDeviceModules copies the station's IDs, reads the device's list under a deadline, has
 * Tarvek::parseSlotIds decode it, drops the empty entries and then compares first the count, then
 * the order. Failures travel back in the same DeviceModuleCheck as a match does, and
 * deviceModuleName supplies the names for the mismatch text.
 */
#include "coupler/DeviceModuleCheck.h"

#include "common/Errors.h"
#include "coupler/Tarvek.h"
#include "link/ModbusClientImpl.h"
#include "modules/CreateSlot.h"

namespace tarvek {

QString deviceModuleName(quint32 id) {
    try {
        // A slot is built just to ask for its name. An exception, a null slot or a slot with
        // another ID all lead to the hex form below.
        const auto slot = CreateSlot::createSlot(id);
        if (slot && slot->slotCfg.id == id)
            return slot->name();
    } catch (const std::exception&) {
    }
    // Padded to eight digits: ID 0x1a2b gives 0x00001a2b.
    return QStringLiteral("0x%1").arg(id, 8, 16, QLatin1Char('0'));
}

QCoro::Task<DeviceModuleCheck> checkDeviceModules(Tarvek& coupler) {
    using Result = DeviceModuleCheck::Result;
    DeviceModuleCheck check;
    // Copied before the first co_await, so the comparison uses the station as it stood at the
    // start.
    for (const auto& slot : coupler.slots)
        check.stationIds.push_back(slot->slotCfg.id);
    // Moves check out, so a call has to be the last use of it before co_return.
    const auto ending = [&check](Result result, const QString& problem) {
        check.result = result;
        check.problem = problem;
        return std::move(check);
    };
    if (!coupler.isConnected || !coupler.client)
        co_return ending(Result::notConnected, QStringLiteral("TARVEK Not Connected"));
    const std::shared_ptr<ModbusClientImpl> client = coupler.client; // the request's link, kept alive
    const int limitMs = coupler.requestTimeoutMs;
    QByteArray reply;
    try {
        const ModbusResult request = client->requestSlotIDs();
        auto limited = request.withTimeout(limitMs);
        const auto answer = co_await limited;
        if (!answer) {
            check.reason = QStringLiteral("no reply to function 0x49 within %1 ms").arg(limitMs);
            co_return ending(Result::timedOut, check.reason);
        }
        reply = *answer;
    } catch (const std::exception& e) {
        // From here on a non-empty reason is the failure flag: it skips the later steps and leads
        // to the unreadable result.
        check.reason = errorText(e);
    }
    std::vector<quint32> listed;
    if (check.reason.isEmpty() && reply.size() % 4 != 0)
        check.reason = QStringLiteral("%1 bytes is not a multiple of 4").arg(reply.size());
    if (check.reason.isEmpty()) {
        try {
            listed = Tarvek::parseSlotIds(reply); // also refuses more modules than a coupler holds
        } catch (const std::exception& e) {
            check.reason = errorText(e);
        }
    }
    if (!check.reason.isEmpty())
        co_return ending(Result::unreadable,
                         QStringLiteral("The device's module list could not be read: ") + check.reason);
    // Zero entries are empty slots. A reply of A, 0, B becomes A, B, so B is compared with the
    // station's second slot.
    for (quint32 id : listed)
        if (id != 0)
            check.deviceIds.push_back(id);
    const auto& device = check.deviceIds;
    const auto& station = check.stationIds;
    // The counts come first: the loop below can then index both lists, and slot stays -1 when they
    // differ.
    if (device.size() != station.size())
        co_return ending(Result::different,
                         QStringLiteral("The device reports %1 module(s), the station has %2")
                             .arg(device.size())
                             .arg(station.size()));
    for (size_t i = 0; i < device.size(); ++i)
        if (device[i] != station[i]) {
            check.slot = int(i);
            co_return ending(Result::different,
                             QStringLiteral("Slot %1: the device reports %2, the station has %3")
                                 .arg(i + 1)
                                 .arg(deviceModuleName(device[i]), deviceModuleName(station[i])));
        }
    co_return ending(Result::matches, QString());
}

} // namespace tarvek
