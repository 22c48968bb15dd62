/*
 * Makes one coupler show itself by blinking. The MAC argument is parsed, the command is sent by
 * multicast, and the number that comes back decides the outcome. No connection to the coupler is
 * opened, so its IP address need not be known.
 */
#include "cli/IdentifyCommand.h"

#include "discovery/DeviceCommands.h"
#include "discovery/UdpProtocol.h"

namespace tarvek::cli {

QString IdentifyCommand::name() const {
    return QStringLiteral("identify");
}
QString IdentifyCommand::description() const {
    return QStringLiteral(
        "Makes the coupler with this MAC address blink its LED (UDP multicast); exit status 1 when "
        "no acknowledgement came back.");
}
QString IdentifyCommand::synopsis() const {
    return QStringLiteral("MAC");
}
void IdentifyCommand::addOptions(QCommandLineParser& parser) const {
    parser.addPositionalArgument(QStringLiteral("MAC"),
                                 QStringLiteral("The coupler's MAC address, aa:bb:cc:dd:ee:ff."));
}
int IdentifyCommand::minArguments() const {
    return 1;
}

QCoro::Task<int> IdentifyCommand::execute(const QCommandLineParser& parser, CliOutput& out) {
    const QByteArray mac = parseMac(parser.positionalArguments().at(0));
    auto sendBlinkLedCommandTask = sendBlinkLedCommand(mac);
    const int received = co_await sendBlinkLedCommandTask;
    // Exactly 1 counts as acknowledged. Any other result is refused, so a script can tell from the
    // exit status whether the coupler answered.
    if (received != 1)
        throw refused(QStringLiteral("No acknowledgement from ") + macToText(mac));
    out.line(QStringLiteral("Identify command acknowledged by ") + macToText(mac));
    co_return exitOk;
}

} // namespace tarvek::cli
