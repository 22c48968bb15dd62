// Writes the seed corpora of the fuzz targets from the program's and the simulator's own
// encoders: tarvek_fuzz_seeds <corpus folder> (tests/fuzz/corpus). One small file per seed.

#include "FuzzSupport.h"

#include "discovery/UdpProtocol.h"
#include "firmware/UpdateFirmwarePacket.h"
#include "sim/SystemBlock.h"
#include "sim/udp/DiscoveryReply.h"

#include <QDir>
#include <QStringList>

#include <cstdio>

using namespace tarvek;

namespace {
// Set once in main before the first call of seed, which builds every path from it.
QString root;

// Each target gets its own folder below root, created on demand, and a seed of the same name is
// overwritten. A failed or short write ends the program with status 1, so the closing success
// message is printed only when every seed was written in full.
void seed(const char* target, const char* name, const QByteArray& bytes) {
    const QString dir = root + "/" + target;
    QDir().mkpath(dir);
    QFile f(dir + "/" + name);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size()) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(f.fileName()));
        std::exit(1);
    }
}

// The station-choosing prefix of FuzzSupport.h for these model codes, and the coupler holding them.
QByteArray station(Tarvek& coupler, const QStringList& codes) {
    // The prefix has its full 9 bytes even for a short station, because buildStation creates no
    // slot from less. Three codes give byte 0 = 3, catalogue positions in bytes 1 to 3, and zeros
    // that are not read as models.
    QByteArray prefix(1 + Tarvek::maxSlots, '\0');
    prefix[0] = char(codes.size());
    const auto& catalogue = moduleCatalogue();
    // The list may hold at most maxSlots codes, or the index leaves the prefix. A code that the
    // catalogue lacks keeps position 0, which selects the first model.
    for (int i = 0; i < codes.size(); ++i)
        for (size_t k = 0; k < catalogue.size(); ++k)
            if (catalogue[k].code == codes[i])
                prefix[1 + i] = char(k);
    // The coupler is filled by the same function that the targets use, so the blocks encoded from
    // it fit the station that a target rebuilds from this prefix.
    fuzz::buildStation(coupler, reinterpret_cast<const uint8_t*>(prefix.constData()), size_t(prefix.size()));
    return prefix;
}

// Builds a Modbus TCP frame: transaction number, two zero bytes for the protocol, length, unit 1,
// function code, payload. The length also counts the unit and function bytes, so an 8-byte payload
// gives 10 and the frame starts 00 02 00 00 00 0A 01 49 for tid 2 and function 0x49.
QByteArray frame(int tid, int functionCode, const QByteArray& payload) {
    QByteArray f;
    const int length = int(payload.size()) + 2;
    f.append(char(tid >> 8)).append(char(tid)).append('\0').append('\0');
    f.append(char(length >> 8)).append(char(length)).append('\x01').append(char(functionCode));
    return f + payload;
}

// The fields written at 512 end before offset 534 and the signature text starts 20 bytes before
// the end, so length must be at least 554 to keep them apart. With 560 the text starts at 540.
QByteArray image(int length, const QByteArray& suffix) {
    QByteArray b(length, '\x5a');
    b.replace(512, 3, "TAR");
    b[515] = 1;
    b[516] = 4;
    b[517] = 2;
    // Padding and cutting to exactly 16 bytes keeps the replacement as long as the range it
    // replaces, so nothing behind it moves: "beta" becomes 4 letters and 12 zeros.
    b.replace(518, 16, suffix.leftJustified(16, '\0', true));
    b.replace(length - 20, 10, "TARVEK_SIG");
    return b;
}

// The order matters: the seed names count from 1 in this order, and main takes stations[1] for the
// frame cutter seeds. The last entry fills all 8 slots.
const QList<QStringList> stations = {
    {QStringLiteral("TK-101")},
    {QStringLiteral("TK-201"), QStringLiteral("TK-401"), QStringLiteral("TK-501")},
    {QStringLiteral("TK-408"), QStringLiteral("TK-410"), QStringLiteral("TK-407"), QStringLiteral("TK-601")},
    {QStringLiteral("TK-101"), QStringLiteral("TK-102"), QStringLiteral("TK-201"), QStringLiteral("TK-204"),
     QStringLiteral("TK-301"), QStringLiteral("TK-403"), QStringLiteral("TK-503"), QStringLiteral("TK-602")},
};
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvek_fuzz_seeds <corpus folder>\n");
        return 2;
    }
    fuzz::quietApplication();
    root = QString::fromLocal8Bit(argv[1]);

    // System block: the program's and the simulator's encodings.
    Tarvek plain;
    seed("fuzz_system_block", "program-defaults", plain.generateParsedSystemConfig());
    Tarvek named;
    named.alias = QStringLiteral("LINE-4 PRESS");
    named.preRelease = QStringLiteral("beta.2");
    named.ip = QStringLiteral("198.18.0.20");
    named.linkDownBehavior = LinkDownBehavior::stopMode;
    named.connectionTimeoutSec(120);
    seed("fuzz_system_block", "program-named", named.generateParsedSystemConfig());
    sim::SimSettings settings;
    settings.alias = QStringLiteral("SIM-COUPLER");
    settings.preRelease = QStringLiteral("rc1");
    settings.dhcp = true;
    seed("fuzz_system_block", "sim-settings", sim::SystemBlock::encode(settings));

    // Discovery replies and UDP notices.
    seed("fuzz_discovery_reply", "sim-defaults", sim::udpreply::encode(sim::SimSettings{}, 1));
    seed("fuzz_discovery_reply", "sim-named", sim::udpreply::encode(settings, 3));
    sim::SimSettings noAlias;
    noAlias.alias.clear();
    seed("fuzz_discovery_reply", "sim-no-alias", sim::udpreply::encode(noAlias, 0));
    // The same MAC as the one fixed in the UDP notice target; with another one the restart notice
    // seed would not be addressed to the coupler that target listens for.
    const QByteArray mac = QByteArray::fromHex("020000000001");
    // The notice is 2 + 6 + 4 = 12 bytes long.
    seed("fuzz_udp_notice", "restart-notice", QByteArray("\x45\x04", 2) + mac + QByteArray(4, '\0'));
    seed("fuzz_udp_notice", "acknowledgement", QByteArray("\x01", 1));
    seed("fuzz_udp_notice", "discovery-request", discoveryRequest());
    seed("fuzz_udp_notice", "identify", generateMulticastMessage(QByteArray(1, '\0'), udp::identify, mac));

    // Slot lists, I/O blocks, address tables and station files of a few stations.
    for (int i = 0; i < stations.size(); ++i) {
        const QByteArray n = QByteArray::number(i + 1);
        Tarvek coupler;
        const QByteArray prefix = station(coupler, stations[i]);
        QByteArray ids;
        for (const auto& slot : coupler.slots) {
            const quint32 id = slot->slotCfg.id;
            // High byte first, as the slot list target reads the IDs: 0x04A000E8 becomes 04 A0 00
            // E8.
            ids.append(char(id >> 24)).append(char(id >> 16)).append(char(id >> 8)).append(char(id));
        }
        seed("fuzz_slot_list", "station-" + n, ids);
        // Only the I/O block and address table targets pick their station from the first 9 bytes,
        // so only these two seeds carry the prefix.
        seed("fuzz_io_block", "station-" + n, prefix + coupler.generateIoSlotsCfgPayload());
        seed("fuzz_address_table", "station-" + n, prefix + coupler.generateMbDescriptorPayload());
        seed("fuzz_station_file", "station-" + n, coupler.getSlotsConfigFile().toUtf8());
    }
    // Four IDs of 4 bytes each, the second and the fourth zero.
    seed("fuzz_slot_list", "with-gaps", QByteArray::fromHex("04A000E800000000346055EF00000000"));

    // Response frames as the coupler sends them, cut in chunks of 7 (first byte).
    Tarvek coupler;
    // Only the filled coupler is needed here; the returned prefix is dropped because the frame
    // cutter takes no station.
    station(coupler, stations[1]);
    seed("fuzz_frame_cutter", "system-block",
         QByteArray(1, '\x06') + frame(1, 0x51, plain.generateParsedSystemConfig()));
    // First byte 3 means chunks of 4, so each 8-byte frame header arrives in two parts.
    seed("fuzz_frame_cutter", "two-replies",
         QByteArray(1, '\x03') + frame(2, 0x49, QByteArray::fromHex("04A000E8140400ED")) +
             frame(3, 0x55, coupler.generateMbDescriptorPayload()));
    // 0x3f gives chunks of 64, so the whole 9-byte frame arrives at once. Function 0x83 is
    // function 3 with the exception bit 0x80 set.
    seed("fuzz_frame_cutter", "exception", QByteArray(1, '\x3f') + frame(4, 0x83, QByteArray(1, '\x02')));
    // First byte 0 delivers single bytes, and the length field has its smallest value here, 2.
    seed("fuzz_frame_cutter", "empty-payload", QByteArray(1, '\x00') + frame(5, 0x06, QByteArray()));

    // Firmware images (a few pages) and one page packet as the simulator receives it.
    seed("fuzz_firmware_image", "image-plain", image(560, QByteArray()));
    seed("fuzz_firmware_image", "image-beta", image(900, "beta"));
    // This seed is no image: it serves the last part of the target, which gives the raw input to
    // the simulator's receiver. Pages count from 0, so this is the second one.
    seed("fuzz_firmware_image", "page-packet",
         UpdateFirmwarePacket::forPage(image(700, "rc"), 1).generatePacket());
    std::printf("seeds written to %s\n", argv[1]);
    return 0;
}
