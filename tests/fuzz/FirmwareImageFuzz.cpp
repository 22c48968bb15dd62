// Firmware image files: the "Select File" procedure on a file of these bytes (header, version,
// signature); an accepted image is cut into 0x56 pages, and the simulator's receiver must put the
// same bytes back together. The simulator also reads the raw bytes as one packet.

#include "FuzzSupport.h"

#include "firmware/FirmwareImage.h"
#include "firmware/UpdateFirmwarePacket.h"
#include "sim/FirmwareReceiver.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tarvek::fuzz::quietApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarvek;
    static const fuzz::ScratchFile file(QStringLiteral("image.bin"));
    const QByteArray bytes = fuzz::bytesOf(data, size);
    file.write(bytes);

    FirmwareSelection selection;
    selectFirmwareFile(
        selection, [] { return std::optional<QString>(file.path()); }, [](const Notice&) {});
    if (selection.fileSelected) {
        if (selection.firmwareBytes != bytes || !selection.fileVersion)
            fuzz::fail("an accepted image differs from the file");
        sim::FirmwareReceiver receiver;
        const int pages = UpdateFirmwarePacket::pagesFor(bytes.size());
        bool complete = false;
        for (int i = 0; i < pages; ++i) {
            const auto verdict = receiver.receive(UpdateFirmwarePacket::forPage(bytes, i).generatePacket());
            if (!verdict.ack)
                fuzz::fail("the simulator refused a page the program made");
            complete = verdict.imageComplete;
        }
        if (!complete || receiver.image() != bytes)
            fuzz::fail("the pages do not give the image back");
    }

    try {
        sim::FirmwareReceiver receiver;
        (void)receiver.receive(bytes);
    } catch (const sim::FirmwareReceiver::Malformed&) {
    }
    return 0;
}
