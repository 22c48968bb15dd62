#include "cli/Arguments.h"

#include "coupler/ConnectSequence.h"

#include <QRegularExpression>
#include <QStringList>

namespace tarvek::cli {

DeviceAddress parseDeviceAddress(const QString& text) {
    DeviceAddress address;
    QString host = text.trimmed();
    const int colon = host.indexOf(':');
    if (colon >= 0) {
        const QString portText = host.mid(colon + 1);
        bool ok = false;
        const int port = portText.toInt(&ok, 10);
        if (!ok || port < 1 || port > 65535)
            throw refused(QStringLiteral("Invalid port: ") + portText);
        address.port = port;
        host = host.left(colon);
    }
    if (!isValidIpAddress(host))
        throw refused(QStringLiteral("Invalid IP address format"));
    // The connect screen uses the address without blanks around its parts.
    QStringList parts = host.split('.');
    for (QString& p : parts)
        p = p.trimmed();
    address.host = parts.join('.');
    return address;
}

QByteArray parseMac(const QString& text) {
    static const QRegularExpression shape(QStringLiteral("^[0-9A-Fa-f]{2}([:-][0-9A-Fa-f]{2}){5}$"));
    if (!shape.match(text.trimmed()).hasMatch())
        throw refused(QStringLiteral("Invalid MAC address: ") + text);
    QByteArray mac;
    for (const QString& part : text.trimmed().split(QRegularExpression(QStringLiteral("[:-]"))))
        mac.append(char(part.toInt(nullptr, 16)));
    return mac;
}

} // namespace tarvek::cli
