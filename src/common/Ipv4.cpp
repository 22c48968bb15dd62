/*
 * Checks and normalises typed addresses in layers: parseHostPort splits off the port and leaves
 * the host to typedIpv4, which trims the parts and has isStrictIpv4 judge the result.
 */
#include "common/Ipv4.h"

#include <QRegularExpression>
#include <QStringList>

namespace tarvek {

bool isStrictIpv4(const QString& text) {
    // Anchored at the very end: "$" alone would let a final line break through.
    static const QRegularExpression shape(
        QRegularExpression::anchoredPattern(QStringLiteral("(\\d{1,3}\\.){3}\\d{1,3}")));
    if (!shape.match(text).hasMatch())
        return false;
    // The pattern only limits the digits, so 999 gets this far and is refused here.
    for (const QString& part : text.split('.')) {
        bool ok = false;
        const int v = part.toInt(&ok, 10);
        if (!ok || v < 0 || v > 255)
            return false;
    }
    return true;
}

std::optional<QString> typedIpv4(const QString& text) {
    QStringList parts = text.split('.');
    for (QString& part : parts)
        part = part.trimmed();
    if (!isStrictIpv4(parts.join('.')))
        return std::nullopt;
    // Read as decimal despite leading zeros: "010" becomes 10, not octal 8.
    for (QString& part : parts)
        part = QString::number(part.toInt());
    return parts.join('.');
}

HostPortParse parseHostPort(const QString& text, int defaultPort) {
    HostPortParse r;
    const QString t = text.trimmed();
    const qsizetype colon = t.indexOf(':');
    if (colon >= 0) {
        r.portText = t.mid(colon + 1);
        static const QRegularExpression digits(
            QRegularExpression::anchoredPattern(QStringLiteral("\\d{1,5}")));
        const int port = r.portText.toInt();
        if (!digits.match(r.portText).hasMatch() || port < 1 || port > 65535) {
            r.error = HostPortParse::Error::port;
            return r;
        }
        r.value.port = port;
    } else {
        r.value.port = defaultPort;
    }
    const std::optional<QString> host = typedIpv4(colon >= 0 ? t.left(colon) : t);
    if (!host) {
        r.error = HostPortParse::Error::host;
        return r;
    }
    r.value.host = *host;
    return r;
}

} // namespace tarvek
