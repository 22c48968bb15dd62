/*
 * Turns the address and MAC texts typed on the command line into checked values; bad input leaves
 * as a CliError with exit status 1.
 */
#include "cli/Arguments.h"

#include "common/Ipv4.h"

#include <QRegularExpression>
#include <QStringList>

namespace tarvek::cli {

DeviceAddress parseDeviceAddress(const QString& text) {
    const HostPortParse parsed = parseHostPort(text, DeviceAddress::defaultPort);
    switch (parsed.error) {
    case HostPortParse::Error::port:
        throw refused(QStringLiteral("Invalid port: ") + parsed.portText);
    case HostPortParse::Error::host:
        throw refused(QStringLiteral("Invalid IP address format"));
    case HostPortParse::Error::none:
        break;
    }
    return DeviceAddress{parsed.value.host, parsed.value.port};
}

QByteArray parseMac(const QString& text) {
    // Both separators may be mixed in one address. A match guarantees six groups of two hex
    // digits, so the conversion below needs no error check and yields six bytes.
    static const QRegularExpression shape(QStringLiteral("^[0-9A-Fa-f]{2}([:-][0-9A-Fa-f]{2}){5}$"));
    if (!shape.match(text.trimmed()).hasMatch())
        throw refused(QStringLiteral("Invalid MAC address: ") + text);
    QByteArray mac;
    for (const QString& part : text.trimmed().split(QRegularExpression(QStringLiteral("[:-]"))))
        mac.append(char(part.toInt(nullptr, 16)));
    return mac;
}

} // namespace tarvek::cli
