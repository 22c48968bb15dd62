// Station files: "Open Offline Configuration File" on a file of these bytes. A station that
// loaded must be written out again and load back into itself.

#include "FuzzSupport.h"

#include "files/StationFiles.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tarvek::fuzz::quietApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarvek;
    static const fuzz::ScratchFile file(QStringLiteral("station.tarvek"));
    file.write(fuzz::bytesOf(data, size));

    Tarvek coupler;
    const FileOpResult result = openOfflineConfiguration(
        coupler, [] { return std::optional<QString>(file.path()); }, [](const Notice&) {});
    if (result != FileOpResult::done) {
        if (!coupler.slots.empty())
            fuzz::fail("a refused file left slots behind");
        return 0;
    }
    if (coupler.slots.size() > size_t(Tarvek::maxSlots))
        fuzz::fail("more slots than a coupler takes");

    const QString text = coupler.getSlotsConfigFile();
    try {
        coupler.setSlotsConfigFile(text);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        fuzz::fail("a station written by the program does not load back");
    }
    if (coupler.getSlotsConfigFile() != text)
        fuzz::fail("loading a written station changed it");
    // The blocks the station would send.
    try {
        (void)coupler.generateIoSlotsCfgPayload();
        (void)coupler.generateMbDescriptorPayload();
    } catch (const TarvekException&) {
    }
    return 0;
}
