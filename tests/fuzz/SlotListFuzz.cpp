// The slot ID list (0x49 reply): big-endian module IDs. A malformed list leaves no slot; a good
// one gives a station whose blocks the encoders can write.

#include "FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tarvek::fuzz::quietApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarvek;
    Tarvek coupler;
    try {
        coupler.applySlotIds(fuzz::bytesOf(data, size));
    } catch (const std::exception&) {
        if (!coupler.slots.empty())
            fuzz::fail("a refused slot list left slots behind");
        return 0;
    }
    if (coupler.slots.size() > size_t(Tarvek::maxSlots))
        fuzz::fail("more slots than a coupler takes");
    for (size_t i = 0; i < coupler.slots.size(); ++i)
        if (coupler.slots[i]->slotCfg.slotIndex != int(i) + 1)
            fuzz::fail("slot numbering out of order");
    try {
        (void)coupler.generateIoSlotsCfgPayload();
        (void)coupler.generateMbDescriptorPayload();
    } catch (const TarvekException&) {
    }
    return 0;
}
