#pragma once
// The 267-byte reply a coupler sends to a discovery request: 11 header bytes, the 179-byte
// system configuration block, the status byte, and reserved bytes.

#include "sim/SimDevice.h"

#include <QByteArray>
#include <QString>

namespace tarvek::sim::udpreply {

inline constexpr int length = 267;
inline constexpr int blockOffset = 11;
inline constexpr int statusOffset = 190;

// Offsets inside the system configuration block.
inline constexpr int ip = 0;
inline constexpr int subnet = 4;
inline constexpr int gateway = 8;
inline constexpr int port = 12;
inline constexpr int dhcp = 14;
inline constexpr int version = 15;
inline constexpr int preRelease = 18;
inline constexpr int textLength = 31;
inline constexpr int linkDown = 50;
inline constexpr int alias = 51;
inline constexpr int mac = 83;
inline constexpr int timeout = 91;

// The reply for these settings and status. An empty alias goes out as 0xFF in its first byte
// (no alias set); texts longer than their 31-byte fields are cut.
QByteArray encode(const SimSettings& settings, int status);

// "1.2.3.4" as four bytes; empty for anything else.
QByteArray ipv4Bytes(const QString& text);
// "aa:bb:cc:dd:ee:ff" as six bytes; empty for anything else.
QByteArray macBytes(const QString& text);

} // namespace tarvek::sim::udpreply
