#pragma once
// IPv4 addresses and HOST[:PORT] as users type them: in the address field of the device selection
// screen, the system configuration form, the tool's arguments, the compare sources and the fleet's
// hosts file.

#include <QString>

#include <optional>

namespace tarvek {

// Four groups of one to three digits joined by dots, nothing else, each group 0..255. A mask
// is not tested for contiguous bits.
bool isStrictIpv4(const QString& text);

// An address typed into a field: white space around the text and around each dotted part is
// allowed; what remains must pass isStrictIpv4. Gives the address in its plain form (no white
// space, no leading zeros: " 010 .1.2.3" gives "10.1.2.3").
std::optional<QString> typedIpv4(const QString& text);

struct HostPort {
    QString host; // plain form, as typedIpv4 gives it
    int port = 0;
};

// "HOST" or "HOST:PORT": HOST an address typedIpv4 takes, PORT one to five digits, 1..65535.
struct HostPortParse {
    enum class Error { none, host, port };
    Error error = Error::none;
    HostPort value;   // when error is none
    QString portText; // the text after the colon (for the port's message)
};
HostPortParse parseHostPort(const QString& text, int defaultPort);

} // namespace tarvek
