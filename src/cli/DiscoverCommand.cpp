/*
 * Runs the multicast discovery once and prints the couplers that answered, as a JSON list or as
 * aligned text lines. Both forms share the helpers for version and status text, and the output
 * starts only when the whole discovery has finished.
 */
#include "cli/DiscoverCommand.h"

#include "common/DeviceTexts.h"
#include "coupler/TarvekStatus.h"
#include "discovery/Discovery.h"

namespace tarvek::cli {

namespace {
QString versionText(const DeviceInfo& d) {
    return devicetexts::releaseText(d.verMajor, d.verMinor, d.verPatch, d.suffixText());
}

// Gives "-" when the coupler reported no status, the name for a known code, and the bare number
// otherwise: if statusFromCode() does not recognise 77, the text is "77".
QString statusText(const DeviceInfo& d) {
    if (!d.status)
        return QStringLiteral("-");
    const auto s = statusFromCode(*d.status);
    return s ? statusName(*s) : QString::number(*d.status);
}
} // namespace

QString DiscoverCommand::name() const {
    return QStringLiteral("discover");
}
QString DiscoverCommand::description() const {
    return QStringLiteral(
        "Finds couplers by multicast discovery (up to four 3-second attempts) and prints one line "
        "per coupler: number, IP, alias, version, MAC, status.");
}
QString DiscoverCommand::synopsis() const {
    return QStringLiteral("[--json]");
}
void DiscoverCommand::addOptions(QCommandLineParser&) const {}
int DiscoverCommand::minArguments() const {
    return 0;
}

// In the text form a negative width pads on the right: 15 columns hold the longest dotted IPv4
// address, and a longer alias or version is not cut but shifts the columns after it.
QCoro::Task<int> DiscoverCommand::execute(const QCommandLineParser&, CliOutput& out) {
    auto sendAndListenMulticastTask = sendAndListenMulticast();
    const DiscoveryResult result = co_await sendAndListenMulticastTask;
    if (out.json()) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& [number, d] : result) {
            nlohmann::ordered_json entry{{"number", number},
                                         {"ip", d.ip.toStdString()},
                                         {"subnet", d.subnet.toStdString()},
                                         {"gateway", d.gateway.toStdString()},
                                         {"port", d.portNumber()},
                                         {"dhcp", d.dhcp == 1},
                                         {"alias", d.aliasText().toStdString()},
                                         {"version", versionText(d).toStdString()},
                                         {"mac", d.macText().toStdString()}};
            // A missing status becomes null here, not the "-" of the text form, so a script can
            // tell it from a status name.
            entry["status"] =
                d.status ? nlohmann::ordered_json(statusText(d).toStdString()) : nlohmann::ordered_json();
            list.push_back(entry);
        }
        // With no couplers found, "devices" is an empty array and "ok" is still true.
        out.document({{"ok", true}, {"devices", list}});
        co_return exitOk;
    }
    // Said on stderr, so a script that counts stdout lines gets zero. Finding nothing is not a
    // failure: the status stays 0, as in JSON mode.
    if (result.empty())
        out.error(QStringLiteral("No devices found"));
    // The alias and the version suffix come from the network: control characters are shown
    // escaped, never sent to the terminal.
    for (const auto& [number, d] : result)
        out.line(QStringLiteral("%1  %2  %3  %4  %5  %6")
                     .arg(number)
                     .arg(d.ip, -15)
                     .arg(printableText(d.aliasText()), -21)
                     .arg(printableText(versionText(d)), -12)
                     .arg(d.macText())
                     .arg(statusText(d)));
    co_return exitOk;
}

} // namespace tarvek::cli
