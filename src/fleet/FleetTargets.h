#pragma once
// The couplers a fleet operation is aimed at: HOST[:PORT] texts, a hosts file (one per line),
// or what discovery found, filtered by alias pattern and firmware version. Duplicates go once.

#include "discovery/DeviceInfo.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <vector>

namespace tarvek::fleet {

struct Target {
    static constexpr int defaultPort = 502;
    QString host;
    int port = defaultPort;
    QString alias;   // as discovery reported it; empty for addresses given by hand
    QString version; // the firmware as discovery reported it ("v1.0.0"); empty when not known

    // "198.18.0.10:502"
    QString label() const { return QStringLiteral("%1:%2").arg(host).arg(port); }
    bool sameDevice(const Target& o) const { return host == o.host && port == o.port; }
};

// A target that cannot be used; the message names it ("Invalid target: ...", "hosts.txt:3: ...").
class TargetError : public std::runtime_error {
public:
    explicit TargetError(const QString& message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    QString message() const { return m_message; }

private:
    QString m_message;
};

// "198.18.0.10" or "198.18.0.10:1502" (blanks around it allowed). Throws TargetError.
Target parseTarget(const QString& text);

// One HOST[:PORT] per line; blank lines and lines starting with '#' are skipped, and so is
// anything after a '#'. Throws TargetError naming the file and line (or the file that could not
// be read).
std::vector<Target> readHostsFile(const QString& path);

// The targets in order with every later copy of a device (same host and port) left out.
std::vector<Target> withoutDuplicates(const std::vector<Target>& targets);

// A firmware version "1.2.0", "v1.2" or "2" (missing parts are 0). Throws TargetError.
struct Version {
    int major = 0, minor = 0, patch = 0;
    static Version parse(const QString& text);
    auto operator<=>(const Version&) const = default;
};

struct DiscoveryFilter {
    QString aliasGlob;                // shell pattern on the alias ("Line2-*"); empty: every alias
    std::optional<Version> olderThan; // only couplers whose firmware is older
};

// The discovered couplers that pass the filter, in discovery order, each at its Modbus port.
std::vector<Target> targetsFromDiscovery(const DiscoveryResult& result, const DiscoveryFilter& filter);

} // namespace tarvek::fleet
