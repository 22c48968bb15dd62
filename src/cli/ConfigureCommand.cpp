#include "cli/ConfigureCommand.h"
#include "cli/FleetMode.h"

#include "coupler/ConnectSequence.h"
#include "coupler/CouplerTexts.h"
#include "coupler/Tarvek.h"
#include "files/StationFiles.h"

namespace tarvek::cli {

namespace {
// The DHCP question of "Configure": a script has asked to configure, so it goes on with DHCP
// after stating the screen's warning on stderr.
QCoro::Task<DhcpAnswer> continueWithDhcp() {
    writeStderr(QStringLiteral("%1: %2 %3\n")
                    .arg(couplertexts::dhcpWarningTitle, couplertexts::dhcpWarningText,
                         couplertexts::dhcpWarningRisk));
    co_return DhcpAnswer::continueWithDhcp;
}
} // namespace

QString ConfigureCommand::name() const {
    return QStringLiteral("configure");
}
QString ConfigureCommand::description() const {
    return QStringLiteral(
        "Connects, loads the station file into the slots read from the coupler with the import "
        "checks, and sends the I/O configuration and the address table.");
}
QString ConfigureCommand::synopsis() const {
    return QStringLiteral("HOST[:PORT]... FILE (several: --hosts FILE, --discovered, --jobs N, --canary)");
}
void ConfigureCommand::addOptions(QCommandLineParser& parser) const {
    addFleetOptions(parser);
    parser.addPositionalArgument(QStringLiteral("HOST[:PORT]"),
                                 QStringLiteral("The coupler's address (port 502 by default)."));
    parser.addPositionalArgument(QStringLiteral("FILE"), QStringLiteral("The station file to load."));
}
int ConfigureCommand::minArguments() const {
    return 1; // the single-device form takes 2; several devices: see FleetMode.h
}
int ConfigureCommand::maxArguments() const {
    return 4096;
}

QCoro::Task<int> ConfigureCommand::execute(const QCommandLineParser& parser, CliOutput& out) {
    if (fleetRequested(parser, 2)) {
        auto fleetRun = runFleetConfigure(parser, out);
        const int status = co_await fleetRun;
        co_return status;
    }
    const DeviceAddress address = parseDeviceAddress(parser.positionalArguments().at(0));
    const QString path = parser.positionalArguments().at(1);
    Tarvek coupler;
    auto connectAndReadTask = connectAndRead(coupler, address, out);
    co_await connectAndReadTask;

    const auto askPath = [path]() -> std::optional<QString> { return path; };
    if (importConfiguration(coupler, askPath, out.sink()) != FileOpResult::done) {
        coupler.disconnect();
        co_return exitRefused; // the notice said why
    }
    QCoro::Task<ConfigureOutcome> configuring = handleConfigureDevice(coupler, continueWithDhcp, out.sink());
    const ConfigureOutcome outcome = co_await std::move(configuring);
    coupler.disconnect();
    if (outcome != ConfigureOutcome::sent)
        co_return exitRefused; // the notice said why
    // Both blocks were written; the status read that follows them must have worked too.
    if (!coupler.failedSteps.isEmpty())
        throw refused(QStringLiteral("Configuration sent, but reading the status afterwards failed: ") +
                      coupler.failedSteps.join(QStringLiteral("; ")));
    co_return exitOk;
}

} // namespace tarvek::cli
