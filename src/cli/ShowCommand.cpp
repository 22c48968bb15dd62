/*
 * Reads a coupler once over the network and prints its settings and slots, either as one JSON
 * document or as lines of text. The connection is closed before printing, and both forms are built
 * from the coupler object held in memory. They share the helpers for hex bytes, version text and
 * stop values, but treat empty data differently: JSON keeps every key, while the text says "none"
 * or drops the part. A field added to one form has to be added to the other separately.
 */
#include "cli/ShowCommand.h"

#include "coupler/CouplerTexts.h"
#include "coupler/Tarvek.h"
#include "modules/StopValues.h"

#include <QStringList>

namespace tarvek::cli {

namespace {
using ordered_json = nlohmann::ordered_json;

// The JSON library works with std::string in UTF-8, which is what toStdString produces.
std::string s(const QString& text) {
    return text.toStdString();
}

// Lowercase pairs with a space between them: the bytes 0x01 0xAB become "01 ab". No bytes give an
// empty string.
QString hexBytes(const QByteArray& bytes) {
    return QString::fromLatin1(bytes.toHex(' '));
}

// ordered_json keeps the keys in the order written here, so moving a line changes the output. The
// timeout is held in milliseconds and shown in seconds: 60000 becomes 60. A dhcp value other than
// 1 shows as false.
ordered_json couplerJson(const Tarvek& c) {
    return {{"alias", s(c.alias)},
            {"ip", s(c.ip)},
            {"subnet", s(c.subnet)},
            {"gateway", s(c.gateway)},
            {"port", c.port},
            {"dhcp", c.dhcp == 1},
            {"mac", s(c.mac)},
            {"version", s(couplertexts::showVersionText(c))},
            {"status", s(statusName(c.status))},
            {"keepaliveSeconds", c.connectionTimeoutMs / 1000},
            {"linkDownBehavior", s(linkDownName(c.linkDownBehavior))}};
}

ordered_json slotJson(const Slot& slot, int position) {
    const SlotIoCfg& cfg = slot.slotCfg;
    // Starting from an explicit array makes a slot without stop values print [] instead of null.
    ordered_json stops = ordered_json::array();
    for (int w : stopvalues::outputValues(cfg))
        stops.push_back(w);
    // Only the first configBytes bytes of configData count as options: with configBytes 2, the
    // data 01 02 03 is shown as "01 02".
    return {{"position", position},
            {"model", s(cfg.name)},
            {"id", cfg.id},
            {"digitalInputsBytes", cfg.digitalInputsBytes},
            {"digitalOutputsBytes", cfg.digitalOutputsBytes},
            {"analogInputsBytes", cfg.analogInputsBytes},
            {"analogOutputsBytes", cfg.analogOutputsBytes},
            {"statusBytes", cfg.statusBytes},
            {"options", s(hexBytes(cfg.configData.left(cfg.configBytes)))},
            {"stopValues", stops}};
}
} // namespace

QString ShowCommand::name() const {
    return QStringLiteral("show");
}
QString ShowCommand::description() const {
    return QStringLiteral(
        "Runs the whole connect sequence and prints the coupler's settings, each slot (position, "
        "model, options, stop values) and every notice the screen would show.");
}
QString ShowCommand::synopsis() const {
    return QStringLiteral("HOST[:PORT] [--json]");
}
void ShowCommand::addOptions(QCommandLineParser& parser) const {
    parser.addPositionalArgument(QStringLiteral("HOST[:PORT]"),
                                 QStringLiteral("The coupler's address (port 502 by default)."));
}
int ShowCommand::minArguments() const {
    return 1;
}

QCoro::Task<int> ShowCommand::execute(const QCommandLineParser& parser, CliOutput& out) {
    // The address is parsed before the coupler is created, so a parse error ends the command
    // before any connection attempt.
    const DeviceAddress address = parseDeviceAddress(parser.positionalArguments().at(0));
    Tarvek coupler;
    auto connectAndReadTask = connectAndRead(coupler, address, out);
    co_await connectAndReadTask;
    coupler.disconnect();

    // The JSON form is a single document holding everything, notices included, so it returns
    // before any of the text lines. The slots start as an explicit array, and a coupler without
    // slots therefore gives [].
    if (out.json()) {
        ordered_json slots = ordered_json::array();
        // The index counts from 0 but positions from 1, here and in the text form; both must keep
        // the same offset.
        for (size_t i = 0; i < coupler.slots.size(); ++i)
            slots.push_back(slotJson(*coupler.slots[i], int(i) + 1));
        out.document({{"ok", true},
                      {"coupler", couplerJson(coupler)},
                      {"slots", slots},
                      {"notices", out.noticesJson()}});
        co_return exitOk;
    }

    out.line(QStringLiteral("Coupler %1").arg(coupler.alias));
    out.line(QStringLiteral("  IP address:   %1").arg(coupler.ip));
    out.line(QStringLiteral("  Subnet mask:  %1").arg(coupler.subnet));
    out.line(QStringLiteral("  Gateway:      %1").arg(coupler.gateway));
    out.line(QStringLiteral("  Port:         %1").arg(coupler.port));
    out.line(QStringLiteral("  DHCP:         %1").arg(coupler.dhcp == 1 ? "on" : "off"));
    out.line(QStringLiteral("  MAC:          %1").arg(coupler.mac));
    out.line(QStringLiteral("  Version:      %1").arg(couplertexts::showVersionText(coupler)));
    out.line(QStringLiteral("  Status:       %1").arg(statusName(coupler.status)));
    out.line(QStringLiteral("  Keepalive:    %1").arg(couplertexts::keepaliveText(coupler)));
    out.line(QStringLiteral("  Link down:    %1").arg(linkDownName(coupler.linkDownBehavior)));
    if (coupler.slots.empty())
        out.line(QStringLiteral("No slots"));
    for (size_t i = 0; i < coupler.slots.size(); ++i) {
        const SlotIoCfg& cfg = coupler.slots[i]->slotCfg;
        // The ID is padded to eight hex digits with zeros: 418 is printed as 0x000001a2. JSON
        // gives the same ID as a plain number.
        QString text =
            QStringLiteral("Slot %1: %2 (ID 0x%3)").arg(i + 1).arg(cfg.name).arg(cfg.id, 8, 16, QChar('0'));
        // A slot without option bytes says "none" here, where JSON has an empty string.
        text += QStringLiteral(", options: %1")
                    .arg(cfg.configBytes > 0 ? hexBytes(cfg.configData.left(cfg.configBytes))
                                             : QStringLiteral("none"));
        const auto stops = stopvalues::outputValues(cfg);
        // Stop values are decimal and separated by spaces, such as "stop values: 0 100". The whole
        // part is left out when the slot has none.
        if (!stops.empty()) {
            QStringList words;
            for (int w : stops)
                words << QString::number(w);
            text += QStringLiteral(", stop values: ") + words.join(' ');
        }
        out.line(text);
    }
    co_return exitOk;
}

} // namespace tarvek::cli
