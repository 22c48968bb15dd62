#pragma once
// The coupler's 179-byte system configuration block (read with 0x51, written with 0x50):
// addresses, port, DHCP, firmware version, alias, MAC, keepalive and link-down behaviour.

#include "sim/SimDevice.h"

#include <QByteArray>

namespace tarvek::sim {

struct SystemBlock {
    static constexpr int size = 179;

    static constexpr int ipOffset = 0;
    static constexpr int subnetOffset = 4;
    static constexpr int gatewayOffset = 8;
    static constexpr int portOffset = 12;
    static constexpr int dhcpOffset = 14;
    static constexpr int versionOffset = 15; // major, minor, patch
    static constexpr int preReleaseOffset = 18;
    static constexpr int textLength = 31;
    static constexpr int linkDownOffset = 50;
    static constexpr int aliasOffset = 51;
    static constexpr int macOffset = 83;
    static constexpr int timeoutOffset = 91;
    static constexpr int reservedOffset = 95;

    // The block that describes the settings.
    static QByteArray encode(const SimSettings& settings);

    // The settings a written block asks for. The device keeps its identity (MAC, firmware
    // version) whatever the block says. A block of another length or with a value the device
    // cannot take (link-down code above 2, DHCP flag above 1, port 0) throws
    // std::invalid_argument naming the field.
    static SimSettings decode(const QByteArray& block, const SimSettings& current);
};

// "1.2.3.4" as four bytes; throws std::invalid_argument for anything else.
QByteArray ipv4Bytes(const QString& text);
// "aa:bb:cc:dd:ee:ff" as six bytes; throws std::invalid_argument for anything else.
QByteArray macBytes(const QString& text);

} // namespace tarvek::sim
