// The 179-byte system configuration block: network settings, firmware identity, alias,
// link-down behaviour and keepalive (function codes 0x51 read, 0x50 write).

#include "coupler/Tarvek.h"

#include "common/Bytes.h"
#include "common/Errors.h"
#include "common/Log.h"
#include "link/ModbusClientImpl.h"
#include "link/Util.h"

#include <QStringList>

namespace tarvek {

namespace {
// Offsets of the block.
constexpr int offIp = 0;
constexpr int offSubnet = 4;
constexpr int offGateway = 8;
constexpr int offPort = 12;
constexpr int offDhcp = 14;
// Three bytes, 15 to 17: major, minor and patch.
constexpr int offVersion = 15;
// The text takes bytes 18 to 48. Byte 49 lies between it and the link-down byte and is left zero
// when the block is built.
constexpr int offPreRelease = 18;
constexpr int offLinkDown = 50;
// Text in bytes 51 to 81; byte 82 stays zero before the MAC.
constexpr int offAlias = 51;
constexpr int offMac = 83;
// Four bytes, 91 to 94, holding milliseconds with the low byte first.
constexpr int offTimeout = 91;
constexpr int offReserved = 95;
// Both text fields are followed by one byte that putText never reaches, so even a text of 31
// characters has a zero after it.
constexpr int textFieldLength = 31;

QString spacedHex(const QByteArray& bytes) {
    return dumpHexToString(bytes).trimmed();
}

// The cast to quint8 keeps bytes above 127 positive: C0 A8 01 0A gives 192.168.1.10.
QString dotted(const QByteArray& block, int offset) {
    QStringList parts;
    for (int i = 0; i < 4; ++i)
        parts << QString::number(quint8(block[offset + i]));
    return parts.join('.');
}

// Removes zeros wherever they stand and does not stop at the first, so a field holding a, 0, b
// gives "ab". Where the text must end at the first zero, the caller cuts the field beforehand.
QString withoutZeros(const QByteArray& field) {
    QString text;
    for (char c : field)
        if (c != 0)
            text += QChar(quint8(c)); // one character per byte, codes 0..255
    return text;
}

// The reverse of dotted. An address needs four decimal parts; "10..0.1" has four, but the empty
// one fails the conversion and throws. The word in what goes into the message to tell the three
// addresses apart.
void putAddress(QByteArray& block, int offset, const QString& address, const char* what) {
    const QStringList parts = address.split('.');
    if (parts.size() != 4)
        throw TarvekException(QStringLiteral("Invalid %1 address: %2").arg(QLatin1String(what), address));
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        const int v = parts[i].toInt(&ok, 10);
        if (!ok)
            throw TarvekException(QStringLiteral("Invalid %1 address: %2").arg(QLatin1String(what), address));
        block[offset + i] = char(v & 0xFF);
    }
}

// Writes one byte per character and leaves the rest of the field as it is, so the block must be
// zero-filled beforehand.
void putText(QByteArray& block, int offset, const QString& text, const char* what) {
    // A longer text would spill into the next field.
    if (text.size() > textFieldLength)
        throw TarvekException(QStringLiteral("%1 is longer than %2 characters: %3")
                                  .arg(QLatin1String(what))
                                  .arg(textFieldLength)
                                  .arg(text));
    for (int i = 0; i < text.size(); ++i)
        block[offset + i] = char(text[i].unicode() & 0xFF);
}
} // namespace

void Tarvek::connectionTimeoutSec(int seconds) {
    // Clamped before multiplying, so the product is at most 36,000,000 and fits an int. A value of
    // -5 gives 0, and 50000 gives ten hours.
    connectionTimeoutMs = std::clamp(seconds, 0, 36000) * 1000;
}

// Takes over every setting from a block laid out as generateParsedSystemConfig builds it. Bytes
// beyond systemConfigLength are ignored.
void Tarvek::applySystemConfig(const QByteArray& block) {
    // Checked before anything is copied, so a short reply changes no field.
    if (block.size() < systemConfigLength)
        throw TarvekException(QStringLiteral("System configuration reply too short: %1 bytes, expected %2")
                                  .arg(block.size())
                                  .arg(systemConfigLength));

    diagLog(QStringLiteral("\nReceived system configuration from device..."));
    diagLog(QStringLiteral("Response: ") + spacedHex(block));

    ip = dotted(block, offIp);
    subnet = dotted(block, offSubnet);
    gateway = dotted(block, offGateway);
    // Low byte first: F6 01 is port 502.
    port = bytes::u16le(block, offPort);
    dhcp = quint8(block[offDhcp]);
    diagLog(QStringLiteral("Network: IP=%1, Subnet=%2, Gateway=%3, Port=%4, DHCP=%5")
                .arg(ip, subnet, gateway)
                .arg(port)
                .arg(dhcp));

    versionMajor = quint8(block[offVersion]);
    versionMinor = quint8(block[offVersion + 1]);
    versionPatch = quint8(block[offVersion + 2]);
    diagLog(QStringLiteral("Version: %1.%2.%3").arg(versionMajor).arg(versionMinor).arg(versionPatch));

    preRelease = withoutZeros(block.mid(offPreRelease, textFieldLength));
    diagLog(QStringLiteral("Pre-release identifier: '%1' (offset 18)").arg(preRelease));

    const int linkDown = quint8(block[offLinkDown]);
    // Tested before the cast, so the enum never holds a value outside 0 to 2. A byte of 7, for
    // example, becomes disableOutputs with a warning in the log.
    if (linkDown <= 2) {
        linkDownBehavior = static_cast<LinkDownBehavior>(linkDown);
    } else {
        linkDownBehavior = LinkDownBehavior::disableOutputs;
        diagLog(QStringLiteral("Warning: Invalid value for LinkDownBehavior: 0x") +
                QString::number(linkDown, 16));
    }
    diagLog(QStringLiteral("Link down behavior: ") + linkDownName(linkDownBehavior));

    const QByteArray aliasField = block.mid(offAlias, textFieldLength);
    // The alias ends at the first zero and the bytes after it are ignored. A leading zero gives an
    // empty alias, while a field with no zero at all, such as 31 bytes of 0xFF, gives the default
    // one.
    const int zero = aliasField.indexOf('\0');
    if (zero >= 0) {
        diagLog(QStringLiteral("Alias raw bytes: ") + spacedHex(aliasField));
        alias = withoutZeros(aliasField.left(zero));
    } else {
        alias = couplertexts::defaultAlias;
    }
    diagLog(QStringLiteral("Device alias: '%1' (offset 51)").arg(alias));

    QStringList macParts;
    // Padded to two digits, so byte 0x0A becomes "0a" and the text keeps its six equal parts.
    for (int i = 0; i < 6; ++i)
        macParts << QStringLiteral("%1").arg(quint8(block[offMac + i]), 2, 16, QChar('0'));
    mac = macParts.join(':');
    diagLog(QStringLiteral("MAC Address: ") + mac);

    const quint32 timeout = bytes::u32le(block, offTimeout);
    // The field is unsigned and can exceed an int: 0xFFFFFFFF is stored as 2147483647. The log
    // line below shows the value as received.
    connectionTimeoutMs = int(std::min<quint32>(timeout, quint32(std::numeric_limits<int>::max())));
    diagLog(QStringLiteral("Connection timeout: %1ms (%2 seconds)").arg(timeout).arg(timeout / 1000));

    QStringList nonZero;
    // Reserved bytes are only reported, not kept. Offsets count from the start of the reserved
    // area, so byte 100 is listed as 5.
    for (int i = offReserved; i < systemConfigLength; ++i)
        if (block[i] != 0)
            nonZero << QString::number(i - offReserved);
    if (!nonZero.isEmpty())
        diagLog(QStringLiteral("Warning: Non-zero values found in reserved memory at offsets: [%1]")
                    .arg(nonZero.join(QStringLiteral(", "))));
}

// A missing connection is noted in failedSteps and returns normally; a failed read or a short
// reply throws.
QCoro::Task<void> Tarvek::getSystemConfig() {
    QCoro::Task<void> connecting = _connect();
    co_await std::move(connecting);
    if (!isConnected || !client) {
        diagLog(QStringLiteral("Failed to connect to device"));
        failedSteps << QStringLiteral("System configuration not read: no connection to ") + ip;
        co_return;
    }
    auto readCouplerCfgRequest = client->readCouplerCfg();
    const QByteArray block = co_await readCouplerCfgRequest;
    applySystemConfig(block);
}

// Builds the whole block from the current fields and throws on an address, text or MAC that does
// not fit, so no partial block is returned. Bytes not set here, the reserved area among them, go
// out as zero.
QByteArray Tarvek::generateParsedSystemConfig() const {
    diagLog(QStringLiteral("\nGenerating system configuration payload..."));
    QByteArray block(systemConfigLength, '\0');
    putAddress(block, offIp, ip, "IP");
    putAddress(block, offSubnet, subnet, "subnet");
    putAddress(block, offGateway, gateway, "gateway");
    bytes::putU16le(block, offPort, quint32(port));
    block[offDhcp] = char(dhcp);
    block[offVersion] = char(versionMajor);
    block[offVersion + 1] = char(versionMinor);
    block[offVersion + 2] = char(versionPatch);
    putText(block, offPreRelease, preRelease, "Pre-release identifier");
    block[offLinkDown] = char(static_cast<int>(linkDownBehavior));
    putText(block, offAlias, alias, "Alias");

    const QStringList macParts = mac.split(':');
    if (macParts.size() != 6)
        throw TarvekException(QStringLiteral("Invalid MAC address: ") + mac);
    for (int i = 0; i < 6; ++i) {
        bool ok = false;
        // Base 16 to match the text applySystemConfig makes: "0a" gives 10.
        const int v = macParts[i].toInt(&ok, 16);
        if (!ok)
            throw TarvekException(QStringLiteral("Invalid MAC address: ") + mac);
        block[offMac + i] = char(v & 0xFF);
    }
    // Written low byte first, as applySystemConfig reads it: 60000 is 0xEA60 and becomes 60 EA 00
    // 00.
    const quint32 timeout = quint32(connectionTimeoutMs);
    for (int i = 0; i < 4; ++i)
        block[offTimeout + i] = char((timeout >> (8 * i)) & 0xFF);

    diagLog(
        QStringLiteral("Config: IP=%1, Subnet=%2, Gateway=%3, Port=%4").arg(ip, subnet, gateway).arg(port));
    diagLog(QStringLiteral("MAC: ") + mac);
    diagLog(QStringLiteral("Version: %1.%2.%3, DHCP=%4")
                .arg(versionMajor)
                .arg(versionMinor)
                .arg(versionPatch)
                .arg(dhcp));
    diagLog(QStringLiteral("Additional: Alias=%1, LinkDown=%2, Timeout=%3ms")
                .arg(alias, linkDownName(linkDownBehavior))
                .arg(connectionTimeoutMs));
    // The two texts are logged from the finished block, so the log shows the bytes as they will be
    // sent.
    diagLog(QStringLiteral("Pre-release identifier: '%1' (offset 18)")
                .arg(withoutZeros(block.mid(offPreRelease, textFieldLength))));
    diagLog(QStringLiteral("Device alias: '%1' (offset 51)")
                .arg(withoutZeros(block.mid(offAlias, textFieldLength))));
    return block;
}

// Returns normally when there is no connection, so a caller that must know tests isConnected
// afterwards, as saveSystemForm does. A failed write is logged and thrown on.
QCoro::Task<void> Tarvek::setSystemConfig() {
    diagLog(QStringLiteral("\nSending system configuration to device..."));
    QCoro::Task<void> connecting = _connect();
    co_await std::move(connecting);
    if (!isConnected || !client) {
        diagLog(QStringLiteral("Failed to connect to device"));
        failedSteps << QStringLiteral("System configuration not sent: no connection to ") + ip;
        co_return;
    }
    // Built outside the try: an invalid field throws before anything is sent and is not logged as
    // a failed device write.
    const QByteArray block = generateParsedSystemConfig();
    const QString target = QStringLiteral("%1:%2").arg(ip).arg(port);
    try {
        auto writeCouplerCfgRequest = client->writeCouplerCfg(block);
        co_await writeCouplerCfgRequest;
    } catch (const std::exception& e) {
        logDeviceWrite(QStringLiteral("system configuration"), target,
                       QStringLiteral("failed: ") + errorText(e));
        throw;
    }
    logDeviceWrite(QStringLiteral("system configuration"), target, QStringLiteral("ok"));
    diagLog(QStringLiteral("Configuration sent successfully"));
}

} // namespace tarvek
