#include "ui/module_config/DeviceModuleCheck.h"

#include "common/Bytes.h"
#include "common/Errors.h"
#include "coupler/Tarvek.h"
#include "link/ModbusClientImpl.h"
#include "modules/CreateSlot.h"

#include <vector>

namespace tarvek {

namespace {
QString moduleName(quint32 id) {
    try {
        const auto slot = CreateSlot::createSlot(id);
        if (slot && slot->slotCfg.id == id)
            return slot->name();
    } catch (const std::exception&) {
    }
    return QStringLiteral("0x%1").arg(id, 8, 16, QLatin1Char('0'));
}
} // namespace

QCoro::Task<DeviceModuleCheck> checkDeviceModules(Tarvek& coupler) {
    using Result = DeviceModuleCheck::Result;
    if (!coupler.isConnected || !coupler.client)
        co_return DeviceModuleCheck{Result::notConnected, QStringLiteral("TARVEK Not Connected")};
    const std::shared_ptr<ModbusClientImpl> client = coupler.client; // the request's link, kept alive
    const int limitMs = coupler.requestTimeoutMs;
    QByteArray reply;
    try {
        const ModbusResult request = client->requestSlotIDs();
        auto limited = request.withTimeout(limitMs);
        const auto answer = co_await limited;
        if (!answer)
            co_return DeviceModuleCheck{
                Result::timedOut, QStringLiteral("no reply to function 0x49 within %1 ms").arg(limitMs)};
        reply = *answer;
    } catch (const std::exception& e) {
        co_return DeviceModuleCheck{Result::unreadable,
                                    QStringLiteral("The device's module list could not be read: ") +
                                        errorText(e)};
    }
    if (reply.size() % 4 != 0)
        co_return DeviceModuleCheck{
            Result::unreadable,
            QStringLiteral("The device's module list could not be read: %1 bytes is not a multiple of 4")
                .arg(reply.size())};
    std::vector<quint32> ids;
    for (int off = 0; off + 4 <= reply.size(); off += 4) {
        const quint32 id = bytes::u32be(reply, off);
        if (id != 0)
            ids.push_back(id);
    }
    if (ids.size() != coupler.slots.size())
        co_return DeviceModuleCheck{Result::different,
                                    QStringLiteral("The device reports %1 module(s), the station has %2")
                                        .arg(ids.size())
                                        .arg(coupler.slots.size())};
    for (size_t i = 0; i < ids.size(); ++i) {
        const quint32 here = coupler.slots[i]->slotCfg.id;
        if (ids[i] != here)
            co_return DeviceModuleCheck{Result::different,
                                        QStringLiteral("Slot %1: the device reports %2, the station has %3")
                                            .arg(i + 1)
                                            .arg(moduleName(ids[i]), moduleName(here))};
    }
    co_return DeviceModuleCheck{Result::matches, QString()};
}

} // namespace tarvek
