#pragma once
// The coupler's small UDP protocol: group, ports, header, command codes, and the builders of
// the datagrams the program sends. Shared by discovery, identify and factory reset.

#include <QByteArray>
#include <QHostAddress>
#include <QString>

#include <cstdint>

namespace tarvek {

namespace udp {
inline constexpr const char* multicastGroup = "224.168.0.5";
inline constexpr quint16 devicePort = 49151;  // destination of requests and commands; listeners' port
inline constexpr quint16 commandPort = 49150; // local port of command sockets (acknowledgements)
inline constexpr int multicastTtl = 32;
inline constexpr quint8 header = 0x45;

inline constexpr int discoveryRequestLength = 11;
inline constexpr int commandLength = 12;
inline constexpr int discoveryReplyLength = 267;
inline constexpr int restartNoticeMinLength = 8;
inline constexpr int macLength = 6;

enum Command : quint8 {
    factoryResetInitial = 0,
    discovery = 1,
    identify = 2,
    restartNotice = 4,
    factoryResetFinal = 5,
};

QHostAddress groupAddress();
} // namespace udp

// The 11-byte discovery request: 0x45, 1, six 0xFF (every coupler), 0, 0, 0.
QByteArray discoveryRequest();

// The 12-byte command datagram: 0x45, command, the six MAC bytes, 1, 0, 0, then the payload
// byte. The payload has room for one byte; a MAC of fewer than six bytes or a longer payload is
// a caller error (std::invalid_argument) and builds nothing. Only the first six MAC bytes are used.
QByteArray generateMulticastMessage(const QByteArray& payload, int command, const QByteArray& mac);

// True when a datagram is the restart notice of the coupler with this MAC: at least 8 bytes,
// 0x45, command 4, then the six MAC bytes.
bool isRestartNotice(const QByteArray& datagram, const QByteArray& mac);

// "aa:bb:cc:dd:ee:ff": two lower-case hex digits per byte, joined by ':'.
QString macToText(const QByteArray& mac);

// "0x45 0x02 0xaa": each byte as "0x" and two lower-case hex digits, separated by blanks.
QString bytesToHexList(const QByteArray& bytes);

} // namespace tarvek
