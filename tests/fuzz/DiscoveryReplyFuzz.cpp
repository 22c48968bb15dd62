// The 267-byte discovery reply, as the discovery listener receives it from any sender.

#include "FuzzSupport.h"

#include "discovery/DeviceInfo.h"

// Both this hook and the target below are called by libFuzzer, this one once before the first
// input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tarvek::fuzz::quietApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarvek;
    const QByteArray datagram = fuzz::bytesOf(data, size);
    std::optional<DeviceInfo> info;
    try {
        info = parseDiscoveryReply(datagram);
    } catch (const std::exception&) {
        return 0;
    }
    // A refusal may come as an exception or as an empty result; only an accepted reply has its
    // length checked.
    if (info) {
        if (datagram.size() != 267)
            fuzz::fail("a reply of the wrong length was accepted");
        // Rendering runs outside the try block, so an exception there ends the run as a finding.
        DiscoveryResult result;
        result.emplace(0, *info);
        (void)renderDiscoveryResult(result);
    }
    return 0;
}
