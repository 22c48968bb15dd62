// The 720-byte I/O configuration block (0x53 reply) applied to a station chosen by the first
// 9 bytes; then the block the station would send back.

#include "FuzzSupport.h"

#include "modules/SlotIoCfg.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tarvek::fuzz::quietApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarvek;
    Tarvek coupler;
    const size_t used = fuzz::buildStation(coupler, data, size);
    const QByteArray block = fuzz::bytesOf(data + used, size - used);

    try {
        coupler.applySlotConfig(block);
    } catch (const std::exception&) {
        return 0;
    }
    try {
        const QByteArray again = coupler.generateIoSlotsCfgPayload();
        if (again.size() != Tarvek::ioSlotsCfgLength)
            fuzz::fail("encoded I/O block has the wrong length");
        for (const auto& slot : coupler.slots)
            (void)slot->slotCfg.generateIoCfgMsg();
    } catch (const TarvekException&) {
    }
    return 0;
}
