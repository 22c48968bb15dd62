/*
 * Asks one coupler for its operational status and prints the name of that status. execute builds a
 * Tarvek from the parsed address, awaits the query, then judges the outcome by two things the
 * coupler holds: whether it is connected and which steps failed. Unless it is connected and no
 * step failed, the command ends in a thrown refusal and prints no status.
 */
#include "cli/StatusCommand.h"

#include "common/Errors.h"
#include "coupler/Tarvek.h"

namespace tarvek::cli {

QString StatusCommand::name() const {
    return QStringLiteral("status");
}
QString StatusCommand::description() const {
    return QStringLiteral(
        "Reads the coupler's operational status and prints its name (for example operationOk).");
}
QString StatusCommand::synopsis() const {
    return QStringLiteral("HOST[:PORT]");
}
void StatusCommand::addOptions(QCommandLineParser& parser) const {
    parser.addPositionalArgument(QStringLiteral("HOST[:PORT]"),
                                 QStringLiteral("The coupler's address (port 502 by default)."));
}
int StatusCommand::minArguments() const {
    return 1;
}

QCoro::Task<int> StatusCommand::execute(const QCommandLineParser& parser, CliOutput& out) {
    const DeviceAddress address = parseDeviceAddress(parser.positionalArguments().at(0));
    Tarvek coupler;
    applyToolSettings(coupler);
    coupler.ip = address.host;
    coupler.port = address.port;
    try {
        QCoro::Task<void> query = coupler.getSystemStatus();
        co_await std::move(query);
    } catch (const std::exception& e) {
        coupler.disconnect();
        throw refused(errorText(e));
    }
    // Both are copied before disconnect, so the checks below judge the state the query left and
    // not whatever closing the connection makes of it.
    const QStringList failed = coupler.failedSteps;
    const bool connected = coupler.isConnected;
    coupler.disconnect();
    if (!connected && failed.isEmpty())
        throw refused(QStringLiteral("Failed to connect to device at ") + address.host);
    if (!connected)
        throw refused(failed.join('\n'));
    // Without a usable reply the status is not known: "initializing" would be a default.
    if (!failed.isEmpty())
        throw refused(
            QStringLiteral("No status from %1: %2").arg(address.host, failed.join(QStringLiteral("; "))));
    out.line(statusName(coupler.status));
    co_return exitOk;
}

} // namespace tarvek::cli
