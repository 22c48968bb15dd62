/*
 * Formats bytes as hex text for the connector's SEND and RECV debug lines.
 */
#include "link/Util.h"

namespace tarvek {

QString dumpHexToString(const QByteArray& bytes) {
    static const char digits[] = "0123456789abcdef";
    QString out;
    out.reserve(bytes.size() * 3);
    for (char c : bytes) {
        // Unsigned first: where char is signed, 0xff would give a negative index.
        const auto b = static_cast<unsigned char>(c);
        out += QChar(digits[b >> 4]);
        out += QChar(digits[b & 0x0F]);
        out += QChar(' ');
    }
    return out;
}

} // namespace tarvek
