/*
 * Reads or changes the system block of one coupler, or hands over to the fleet run. In the single
 * form, execute first parses the values it can judge alone, then connects, and works from the
 * coupler object after that. With no field option it prints that object; otherwise it copies it
 * into a form, lays the options over it, validates the whole and saves. The order matters: the
 * device's values come first, the DHCP defaults next and the typed addresses last, so that the
 * more specific value wins.
 */
#include "cli/SystemCommand.h"
#include "cli/FleetMode.h"

#include "common/Errors.h"
#include "coupler/CouplerTexts.h"
#include "coupler/SystemConfigForm.h"
#include "coupler/Tarvek.h"

#include <QStringList>

namespace tarvek::cli {

namespace {
const QString optAlias = QStringLiteral("alias");
const QString optDhcp = QStringLiteral("dhcp");
const QString optIp = QStringLiteral("ip");
const QString optSubnet = QStringLiteral("subnet");
const QString optGateway = QStringLiteral("gateway");
const QString optKeepalive = QStringLiteral("keepalive");
const QString optLinkDown = QStringLiteral("link-down");

// The form of the system configuration screen, filled from the coupler and then from the options.
using Form = couplercfg::SystemForm;

// Only a dhcp value of exactly 1 prints as "on"; any other value prints as "off".
void printBlock(const Tarvek& c, CliOutput& out) {
    out.line(QStringLiteral("Device Alias:           %1").arg(c.alias));
    out.line(QStringLiteral("DHCP:                   %1").arg(c.dhcp == 1 ? "on" : "off"));
    out.line(QStringLiteral("IP Address:             %1").arg(c.ip));
    out.line(QStringLiteral("Subnet Mask:            %1").arg(c.subnet));
    out.line(QStringLiteral("Gateway:                %1").arg(c.gateway));
    out.line(QStringLiteral("Port:                   %1").arg(c.port));
    out.line(QStringLiteral("MAC:                    %1").arg(c.mac));
    out.line(QStringLiteral("TCP Keepalive Interval: %1").arg(couplertexts::keepaliveText(c)));
    out.line(QStringLiteral("Link down behavior:     %1").arg(linkDownName(c.linkDownBehavior)));
    out.line(QStringLiteral("Version: %1").arg(couplertexts::systemVersionText(c)));
}

// Tells a change from a plain print. An option counts as soon as it is given, even with an empty
// value, and the fleet options do not count. A new field option must be added to this list, or
// using it alone would only print the block.
bool anyOption(const QCommandLineParser& p) {
    for (const QString& o : {optAlias, optDhcp, optIp, optSubnet, optGateway, optKeepalive, optLinkDown})
        if (p.isSet(o))
            return true;
    return false;
}
} // namespace

QString SystemCommand::name() const {
    return QStringLiteral("system");
}
QString SystemCommand::description() const {
    return QStringLiteral(
        "Without options prints the system block's fields. With options checks the new values with "
        "the system configuration screen's rules, writes the block and says when the coupler "
        "restarts its network.");
}
QString SystemCommand::synopsis() const {
    return QStringLiteral(
        "HOST[:PORT]... [--alias A] [--dhcp on|off] [--ip A --subnet M --gateway G] [--keepalive S] "
        "[--link-down disable|hold|stop]");
}
void SystemCommand::addOptions(QCommandLineParser& parser) const {
    addFleetOptions(parser);
    parser.addPositionalArgument(QStringLiteral("HOST[:PORT]"),
                                 QStringLiteral("The coupler's address (port 502 by default)."));
    parser.addOption(
        {optAlias, QStringLiteral("Device alias (no spaces, at most 21 characters)."), QStringLiteral("A")});
    parser.addOption({optDhcp, QStringLiteral("Obtain the address from a DHCP server: on or off."),
                      QStringLiteral("on|off")});
    parser.addOption({optIp, QStringLiteral("Static IP address."), QStringLiteral("A")});
    parser.addOption({optSubnet, QStringLiteral("Subnet mask."), QStringLiteral("M")});
    parser.addOption({optGateway, QStringLiteral("Gateway."), QStringLiteral("G")});
    parser.addOption({optKeepalive,
                      QStringLiteral("TCP keepalive interval in seconds, 0 disables it (0..36000)."),
                      QStringLiteral("S")});
    parser.addOption(
        {optLinkDown,
         QStringLiteral("Outputs on a watchdog timeout: disable (outputs off), hold (last state) or "
                        "stop (analog outputs to their stop values)."),
         QStringLiteral("disable|hold|stop")});
}
int SystemCommand::minArguments() const {
    return 0; // the single-device form takes 1; several devices: see FleetMode.h
}
int SystemCommand::maxArguments() const {
    return 4096;
}

QCoro::Task<int> SystemCommand::execute(const QCommandLineParser& parser, CliOutput& out) {
    // The fleet form takes over the whole command here, before the first argument is parsed as the
    // single address.
    if (fleetRequested(parser, 1)) {
        auto fleetRun = runFleetSystem(parser, out);
        const int status = co_await fleetRun;
        co_return status;
    }
    const DeviceAddress address = parseDeviceAddress(parser.positionalArguments().at(0));

    // Values that are not of the option's kind at all are refused before the device is asked.
    std::optional<bool> dhcpOption;
    // Case does not matter, so "ON" is taken as "on", while the refusal quotes the text as typed.
    // Without the option dhcpOption stays empty, which later means that the form keeps the
    // coupler's setting; that is a different case from false.
    if (parser.isSet(optDhcp)) {
        const QString v = parser.value(optDhcp).toLower();
        if (v != QLatin1String("on") && v != QLatin1String("off"))
            throw refused(QStringLiteral("Invalid --dhcp value: %1 (on or off)").arg(parser.value(optDhcp)));
        dhcpOption = v == QLatin1String("on");
    }
    std::optional<LinkDownBehavior> linkDownOption;
    if (parser.isSet(optLinkDown)) {
        const QString v = parser.value(optLinkDown).toLower();
        if (v == QLatin1String("disable"))
            linkDownOption = LinkDownBehavior::disableOutputs;
        else if (v == QLatin1String("hold"))
            linkDownOption = LinkDownBehavior::holdLastState;
        else if (v == QLatin1String("stop"))
            linkDownOption = LinkDownBehavior::stopMode;
        else
            throw refused(QStringLiteral("Invalid --link-down value: %1 (disable, hold or stop)")
                              .arg(parser.value(optLinkDown)));
    }

    Tarvek coupler;
    // This must finish before anything below reads the coupler: both the printout and the starting
    // values of the form come from its fields.
    auto connectForSystemBlockTask = connectForSystemBlock(coupler, address, out);
    co_await connectForSystemBlockTask;

    if (!anyOption(parser)) {
        printBlock(coupler, out);
        coupler.disconnect();
        co_return exitOk;
    }

    // The screen's form, filled from the coupler as the screen opens, then edited by the options.
    Form form = Form::from(coupler);
    // An option replaces its own field and leaves the others as read. With --alias alone, for
    // example, the form still carries the coupler's addresses into the validation.
    if (parser.isSet(optAlias))
        form.alias = parser.value(optAlias);
    if (dhcpOption) {
        // Turning DHCP off while the address field holds a link-local address fills in the
        // screen's static defaults (unless the options give the addresses).
        const auto defaults =
            form.dhcpEnabled && !*dhcpOption ? couplertexts::addressAfterDhcpOff(form.ip) : std::nullopt;
        if (defaults) {
            form.ip = defaults->ip;
            form.subnet = defaults->subnet;
            form.gateway = defaults->gateway;
            // The notice is left out only when all three addresses are given, since no default
            // then survives into the form.
            if (!parser.isSet(optIp) || !parser.isSet(optSubnet) || !parser.isSet(optGateway))
                out.error(couplertexts::dhcpOffDefaultsNotice(*defaults));
        }
        // Set only now, because the test for defaults above compares the form's old DHCP state
        // with the requested one.
        form.dhcpEnabled = *dhcpOption;
    }
    // The typed addresses have to follow the DHCP step; placed before it, they would be
    // overwritten by the defaults.
    if (parser.isSet(optIp))
        form.ip = parser.value(optIp);
    if (parser.isSet(optSubnet))
        form.subnet = parser.value(optSubnet);
    if (parser.isSet(optGateway))
        form.gateway = parser.value(optGateway);
    // Goes into the form as typed. Unlike --dhcp and --link-down, the value is not checked here,
    // so an unusable number gets as far as validate, after the connection is made.
    if (parser.isSet(optKeepalive))
        form.keepalive = parser.value(optKeepalive);
    if (linkDownOption)
        form.linkDown = *linkDownOption;

    // 1. Every validator of the form; any message stops the save.
    const QStringList failures = couplercfg::validate(form).failures();
    // Every message is printed, so several wrong values can be corrected in one go. The command
    // then returns its refusal code instead of throwing, as the reasons are already out.
    for (const QString& line : failures)
        out.error(line);
    if (!failures.isEmpty()) {
        coupler.disconnect();
        co_return exitRefused;
    }

    // Set from the result of the save and used only to choose the closing notice.
    bool networkChanged = false;
    try {
        // 2. Into the coupler object, in the screen's order, and the block to the device.
        QCoro::Task<bool> saving = couplercfg::saveSystemForm(coupler, form);
        networkChanged = co_await std::move(saving);
    } catch (const std::exception& e) {
        // errorText of a TarvekException starts with "Exception: ", which is cut out here, so a
        // message "x" ends up as "Error: x" and not "Error: Exception: x".
        coupler.disconnect();
        throw refused(QStringLiteral("Error: ") + errorText(e).remove(QStringLiteral("Exception: ")));
    }
    coupler.disconnect();
    coupler.slots.clear();
    if (networkChanged) {
        out.notice(
            {QStringLiteral("Network configuration changed. The device will restart its network subsystem."),
             NoticeColor::orange, 4});
    } else {
        out.notice({QStringLiteral("Configuration saved successfully"), NoticeColor::green, 2});
    }
    co_return exitOk;
}

} // namespace tarvek::cli
