// The 179-byte system configuration block: the program's decoder (0x51 reply) and the
// simulator's (0x50 request), each followed by its encoder.

#include "FuzzSupport.h"

#include "sim/SystemBlock.h"

#include <stdexcept>

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tarvek::fuzz::quietApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarvek;
    const QByteArray block = fuzz::bytesOf(data, size);

    Tarvek coupler;
    bool applied = false;
    try {
        coupler.applySystemConfig(block);
        applied = true;
    } catch (const std::exception&) {
    }
    if (applied) {
        try {
            const QByteArray again = coupler.generateParsedSystemConfig();
            if (again.size() != Tarvek::systemConfigLength)
                fuzz::fail("encoded system block has the wrong length");
        } catch (const TarvekException&) {
            // a field the device sent that the program cannot send back (named in the error)
        }
    }

    try {
        const sim::SimSettings settings = sim::SystemBlock::decode(block, sim::SimSettings{});
        // What the simulator accepted, it must be able to describe and accept again.
        const QByteArray encoded = sim::SystemBlock::encode(settings);
        (void)sim::SystemBlock::decode(encoded, settings);
    } catch (const std::invalid_argument&) {
    }
    return 0;
}
