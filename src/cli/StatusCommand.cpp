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
    coupler.ip = address.host;
    coupler.port = address.port;
    try {
        co_await coupler.getSystemStatus();
    } catch (const std::exception& e) {
        coupler.disconnect();
        throw refused(errorText(e));
    }
    if (!coupler.isConnected)
        throw refused(QStringLiteral("Failed to connect to device at ") + address.host);
    out.line(statusName(coupler.status));
    coupler.disconnect();
    co_return exitOk;
}

} // namespace tarvek::cli
