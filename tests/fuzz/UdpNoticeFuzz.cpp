// The UDP notices the factory reset listens for (restart notice of one coupler) and the
// logging of any datagram that arrives.

#include "FuzzSupport.h"

#include "discovery/UdpProtocol.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    tarvek::fuzz::quietApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tarvek;
    const QByteArray datagram = fuzz::bytesOf(data, size);
    static const QByteArray mac = QByteArray::fromHex("020000000001");
    const bool notice = isRestartNotice(datagram, mac);
    if (notice && (datagram.size() < udp::restartNoticeMinLength || quint8(datagram[0]) != udp::header))
        fuzz::fail("a datagram without the notice header was taken as a restart notice");
    // Whatever arrives is written to the diagnostic log.
    (void)bytesToHexList(datagram);
    (void)macToText(datagram.left(udp::macLength));
    // A MAC taken from an untrusted reply must not be trusted for its length.
    (void)isRestartNotice(datagram, datagram.left(size % 8));
    return 0;
}
