#pragma once
// One coupler as discovery reports it, and the parser of the 267-byte discovery reply.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <map>
#include <optional>

namespace tarvek {

struct DeviceInfo {
    // The record's keys, as other parts of the program name its values.
    static constexpr const char* keyIp = "ip";
    static constexpr const char* keySubnet = "subnet";
    static constexpr const char* keyGateway = "gateway";
    static constexpr const char* keyPort = "port";
    static constexpr const char* keyDhcp = "dhcp";
    static constexpr const char* keyVerMajor = "ver_major";
    static constexpr const char* keyVerMinor = "ver_minor";
    static constexpr const char* keyVerPatch = "ver_patch";
    static constexpr const char* keyVerSuffix = "ver_suffix";
    static constexpr const char* keyAlias = "alias";
    static constexpr const char* keyMac = "mac";
    static constexpr const char* keyStatus = "status";

    QString ip;      // dotted decimal
    QString subnet;  // dotted decimal
    QString gateway; // dotted decimal
    QByteArray port; // the two port bytes as received, low byte first
    quint8 dhcp = 0; // the DHCP byte as received
    int verMajor = 0;
    int verMinor = 0;
    int verPatch = 0;
    QByteArray verSuffix;      // character codes before the first 0 byte
    QByteArray alias;          // 32 bytes as received, or "TARVEK" and 0 when none is set
    QByteArray mac;            // six bytes
    std::optional<int> status; // only when the coupler reported one

    // The record under its keys ("ip", ..., "status" only when present). Byte lists are
    // QByteArray values, texts QString, numbers int.
    QVariantMap toVariantMap() const;
    // The keys present in this record, in the order of the table above.
    QStringList keys() const;

    // The alias up to its first 0 byte (all of it when there is none).
    QString aliasText() const;
    QString suffixText() const;
    // The Modbus TCP port as a number (the bytes are low byte first).
    int portNumber() const;
    // "aa:bb:cc:dd:ee:ff".
    QString macText() const;

    bool operator==(const DeviceInfo&) const = default;
};

// The discovery result: running number (order of arrival) to record.
using DiscoveryResult = std::map<int, DeviceInfo>;

namespace reply {
inline constexpr int ip = 11;
inline constexpr int subnet = 15;
inline constexpr int gateway = 19;
inline constexpr int port = 23;
inline constexpr int dhcp = 25;
inline constexpr int verMajor = 26;
inline constexpr int verMinor = 27;
inline constexpr int verPatch = 28;
inline constexpr int suffix = 29;
inline constexpr int suffixLength = 33;
inline constexpr int alias = 62;
inline constexpr int aliasLength = 32;
inline constexpr int mac = 94;
inline constexpr int status = 190;
} // namespace reply

// The record of a discovery reply; none unless the datagram is exactly 267 bytes long.
std::optional<DeviceInfo> parseDiscoveryReply(const QByteArray& datagram);

// The dotted-decimal text of the four bytes at offset (checked: throws std::out_of_range).
QString ipv4Text(const QByteArray& bytes, int offset);

// Diagnostic-log lines describing a discovery result, one line per record after a summary.
QStringList renderDiscoveryResult(const DiscoveryResult& result);

// Text a device sent, safe to print on a terminal: every control character (C0, DEL, C1) is
// written as \xNN, and Unicode format characters (such as bidirectional overrides) as \u{NNNN};
// everything else is kept.
QString printableText(const QString& text);

} // namespace tarvek
