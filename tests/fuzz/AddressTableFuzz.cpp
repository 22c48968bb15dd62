// The 480-byte address table (0x55 reply) applied to a station chosen by the first 9 bytes,
// and the simulator's reading of the same table (0x54 request). A refused table changes no slot.

#include "FuzzSupport.h"

#include "sim/RegisterMap.h"

#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tarvek::fuzz::quietApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarvek;
    Tarvek coupler;
    const size_t used = fuzz::buildStation(coupler, data, size);
    QByteArray table = fuzz::bytesOf(data + used, size - used);

    // The simulator takes any length (and must refuse all but 480).
    try {
        const auto records = sim::RegisterMap::records(table);
        const sim::RegisterMap map(records);
        for (const auto& b : map.blocks())
            (void)map.covers(b.table, b.start, b.count);
    } catch (const std::invalid_argument&) {
    }

    // The program checks the length before it decodes (getModbusDescriptors).
    table = table.leftJustified(Tarvek::addrTableLength, '\0', true);
    std::vector<std::vector<ModbusDescriptor>> before;
    for (const auto& slot : coupler.slots)
        before.push_back(slot->slotMapDescriptor);
    try {
        coupler.applyModbusDescriptors(table);
    } catch (const std::exception&) {
        for (size_t i = 0; i < coupler.slots.size(); ++i)
            if (coupler.slots[i]->slotMapDescriptor != before[i])
                fuzz::fail("a refused address table changed the station");
        return 0;
    }
    try {
        (void)coupler.generateMbDescriptorPayload();
    } catch (const TarvekException&) {
    }
    return 0;
}
