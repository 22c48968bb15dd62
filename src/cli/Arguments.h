#pragma once
// Argument values shared by the commands: the device address HOST[:PORT] and a MAC address.

#include <QByteArray>
#include <QString>

#include <stdexcept>

namespace tarvek::cli {

// A command ends with this exit status and message (on stderr).
class CliError : public std::runtime_error {
public:
    CliError(int exitCode, const QString& message)
        : std::runtime_error(message.toStdString()), m_exitCode(exitCode), m_message(message) {}
    int exitCode() const { return m_exitCode; }
    QString message() const { return m_message; }

private:
    int m_exitCode;
    QString m_message;
};

inline constexpr int exitOk = 0;
inline constexpr int exitRefused = 1; // the device, a file or a value was refused
inline constexpr int exitUsage = 2;   // unknown command or option, missing argument

// A refused value or device (exit status 1).
inline CliError refused(const QString& message) {
    return CliError(exitRefused, message);
}
// A usage error (exit status 2).
inline CliError usageError(const QString& message) {
    return CliError(exitUsage, message);
}

struct DeviceAddress {
    static constexpr int defaultPort = 502;
    QString host;
    int port = defaultPort;
};

// "198.18.0.10" or "198.18.0.10:1502" as parseHostPort reads it: "Invalid IP address format" or
// "Invalid port: ..." otherwise. Throws CliError (1).
DeviceAddress parseDeviceAddress(const QString& text);

// Six two-digit hexadecimal groups joined by ':' or '-'. Throws CliError (1) "Invalid MAC address: ...".
QByteArray parseMac(const QString& text);

} // namespace tarvek::cli
