/*
 * Turns the command line into a SimOptions record and then sets up a coupler from it. parse brings
 * the arguments into one form and walks them with an index that requireValue also moves, so an
 * option and its value are consumed together. Bad input ends parsing with a std::invalid_argument
 * whose text is meant for the user. applyTo comes second and can throw too, because only the
 * coupler's register map can tell whether a slot has the channel named by --input or --fault.
 */
#include "sim/SimOptions.h"

#include "sim/SimCoupler.h"
#include "sim/SimStation.h"
#include "sim/SystemBlock.h"

#include <QRegularExpression>

namespace tarvek::sim {

namespace {

std::invalid_argument usage(const QString& text) {
    return std::invalid_argument(text.toStdString());
}

// Both limits are inclusive. Empty text, trailing characters and values beyond int fail like any
// other non-number.
int parseInt(const QString& text, int min, int max, const QString& what) {
    bool ok = false;
    // Base 0 follows the C prefixes: "87" and "0x57" give the same number, while a leading zero
    // means octal, so "010" is 8.
    const int v = text.trimmed().toInt(&ok, 0);
    if (!ok || v < min || v > max)
        throw usage(
            QStringLiteral("%1: '%2' is not a number from %3 to %4").arg(what, text).arg(min).arg(max));
    return v;
}

// "A:B" into its two halves.
std::pair<QString, QString> splitPair(const QString& text, const QString& option) {
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    // Covers a missing colon (-1), an empty left half (0) and an empty right half.
    if (colon <= 0 || colon == text.size() - 1)
        throw usage(QStringLiteral("%1 expects X:Y, got '%2'").arg(option, text));
    return {text.left(colon), text.mid(colon + 1)};
}

// Moves the caller's index onto the value, so the loop's own increment then reaches the next
// option. The value is taken as it stands, even if it starts with "--".
QString requireValue(const QStringList& args, int& i) {
    if (i + 1 >= args.size())
        throw usage(args[i] + QStringLiteral(" needs a value"));
    return args[++i];
}

// The protocol test is needed because setAddress also accepts IPv6 text.
void checkIpv4(const QString& text, const QString& option) {
    QHostAddress a;
    if (!a.setAddress(text) || a.protocol() != QAbstractSocket::IPv4Protocol)
        throw usage(QStringLiteral("%1: '%2' is not an IPv4 address").arg(option, text));
}

// "SLOT.CHANNEL=VALUE".
SimOptions::ChannelSetting channelSetting(const QString& text, const QString& option) {
    // The value is everything after the first '=', so "1.3=0.5" gives slot 1, channel 3 and "0.5".
    // What the value may be differs between --input and --fault and is left to the caller.
    static const QRegularExpression re(QStringLiteral("^(\\d+)\\.(\\d+)=(.+)$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        throw usage(QStringLiteral("%1 expects SLOT.CHANNEL=VALUE, got '%2'").arg(option, text));
    // These are only outer limits. Whether the module in that slot has the channel is found out in
    // applyTo.
    return {parseInt(m.captured(1), 1, 8, option), parseInt(m.captured(2), 1, 64, option), m.captured(3)};
}

} // namespace

// Modbus marks an exception reply by setting the top bit of the function code, which leaves 1 to
// 127 for requests.
int parseFunctionCode(const QString& text) {
    return parseInt(text, 1, 127, QStringLiteral("function code"));
}

// Options are handled from left to right: a repeated single setting takes the last value, while
// inputs, faults and function code lists add up.
SimOptions SimOptions::parse(const QStringList& arguments) {
    SimOptions o;
    o.modules = station::defaultModules();
    // --name=value is the same as --name value.
    QStringList args;
    for (const QString& a : arguments) {
        const qsizetype eq = a.indexOf(QLatin1Char('='));
        // Only the first '=' splits. A switch given a value, such as "--dhcp=yes", leaves "yes"
        // behind as an argument of its own, which is then refused as an unknown option.
        if (a.startsWith(QLatin1String("--")) && eq > 2)
            args << a.left(eq) << a.mid(eq + 1);
        else
            args << a;
    }
    // Starts at 1 because the first argument is the program's name.
    for (int i = 1; i < args.size(); ++i) {
        const QString arg = args[i];
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help")) {
            // Parsing goes on, so a bad option after --help still throws.
            o.helpRequested = true;
        } else if (arg == QLatin1String("--version")) {
            o.versionRequested = true;
        } else if (arg == QLatin1String("--listen")) {
            const auto [host, port] = splitPair(requireValue(args, i), arg);
            checkIpv4(host, arg);
            o.listenAddress = QHostAddress(host);
            // Port 0 is allowed here to ask for any free port. --advertise starts at 1, since a
            // client can't connect to port 0.
            o.listenPort = quint16(parseInt(port, 0, 65535, arg));
        } else if (arg == QLatin1String("--advertise")) {
            const auto [host, port] = splitPair(requireValue(args, i), arg);
            checkIpv4(host, arg);
            o.advertiseAddress = host;
            o.advertisePort = parseInt(port, 1, 65535, arg);
        } else if (arg == QLatin1String("--modules")) {
            const QString list = requireValue(args, i).trimmed();
            // Splitting an empty string would give one empty code instead of none, so an empty
            // value is turned into an empty rack here.
            o.modules = list.isEmpty() ? QStringList() : list.split(QLatin1Char(','));
            station::modulesFor(o.modules); // unknown codes fail here
        } else if (arg == QLatin1String("--alias")) {
            const QString alias = requireValue(args, i);
            // The two encodings agree only for ASCII text: "é" is one byte in Latin-1 and two in
            // UTF-8, so it is refused. For text that passes, the Latin-1 size is also the
            // character count.
            if (alias.toLatin1().size() > SystemBlock::textLength || alias.toLatin1() != alias.toUtf8())
                throw usage(
                    QStringLiteral("--alias: at most %1 plain characters").arg(SystemBlock::textLength));
            o.alias = alias;
        } else if (arg == QLatin1String("--mac")) {
            const QString mac = requireValue(args, i).toLower();
            // macBytes is called only for its check. Its exception is replaced by one that names
            // the option.
            try {
                macBytes(mac);
            } catch (const std::invalid_argument&) {
                throw usage(QStringLiteral("--mac: '%1' is not aa:bb:cc:dd:ee:ff").arg(mac));
            }
            o.mac = mac;
        } else if (arg == QLatin1String("--firmware")) {
            const QString text = requireValue(args, i);
            // The suffix is 1 to 31 printable ASCII characters without spaces. "1.2.3-rc1" gives
            // 1, 2, 3 and "rc1".
            static const QRegularExpression re(
                QStringLiteral("^(\\d{1,3})\\.(\\d{1,3})\\.(\\d{1,3})(?:-([!-~]{1,31}))?$"));
            const auto m = re.match(text);
            if (!m.hasMatch())
                throw usage(QStringLiteral("--firmware: '%1' is not MAJOR.MINOR.PATCH[-SUFFIX]").arg(text));
            // The pattern lets through three digits such as 256; the limit of 255 is enforced
            // here. All three numbers are set together, which applyTo relies on.
            o.versionMajor = parseInt(m.captured(1), 0, 255, arg);
            o.versionMinor = parseInt(m.captured(2), 0, 255, arg);
            o.versionPatch = parseInt(m.captured(3), 0, 255, arg);
            o.preRelease = m.captured(4);
        } else if (arg == QLatin1String("--dhcp")) {
            o.dhcp = true;
        } else if (arg == QLatin1String("--unconfigured")) {
            o.unconfigured = true;
        } else if (arg == QLatin1String("--mismatch")) {
            o.mismatch = true;
        } else if (arg == QLatin1String("--firmware-out")) {
            o.firmwareOut = requireValue(args, i);
        } else if (arg == QLatin1String("--delay-ms")) {
            o.faults.delayMs = parseInt(requireValue(args, i), 0, 600000, arg);
        } else if (arg == QLatin1String("--silent")) {
            // An empty item, as in "3,", reaches parseFunctionCode as empty text and is refused.
            for (const QString& fc : requireValue(args, i).split(QLatin1Char(',')))
                o.faults.silent.insert(parseFunctionCode(fc));
        } else if (arg == QLatin1String("--close-on")) {
            for (const QString& fc : requireValue(args, i).split(QLatin1Char(',')))
                o.faults.closeOn.insert(parseFunctionCode(fc));
        } else if (arg == QLatin1String("--exception")) {
            const auto [fc, code] = splitPair(requireValue(args, i), arg);
            // "3:2" answers function 3 with exception 2. Giving the same function code again
            // replaces its exception.
            o.faults.exceptions[parseFunctionCode(fc)] = parseInt(code, 0, 255, arg);
        } else if (arg == QLatin1String("--nack")) {
            const auto [page, times] = splitPair(requireValue(args, i), arg);
            // "5:2" refuses page 5 twice.
            o.faults.nacks[parseInt(page, 0, 65535, arg)] = parseInt(times, 0, 1000000, arg);
        } else if (arg == QLatin1String("--drop-after")) {
            // 0 closes a connection on its first frame. The negative value that means off can't be
            // given here; it is what remains when the option is absent.
            o.faults.dropAfter = parseInt(requireValue(args, i), 0, 1000000000, arg);
        } else if (arg == QLatin1String("--input")) {
            // "--input=1.2=5" arrives split at its first '=' like every other option.
            SimOptions::ChannelSetting in = channelSetting(requireValue(args, i), arg);
            bool ok = false;
            // Converted only to check it. The text is stored and applyTo converts it again.
            in.value.toDouble(&ok);
            if (!ok)
                throw usage(QStringLiteral("--input: '%1' is not a number").arg(in.value));
            o.inputs.push_back(in);
        } else if (arg == QLatin1String("--fault")) {
            SimOptions::ChannelSetting f = channelSetting(requireValue(args, i), arg);
            // Brought to the form compared below, so "Under" is accepted.
            f.value = f.value.trimmed().toLower();
            if (f.value != QLatin1String("under") && f.value != QLatin1String("over") &&
                f.value != QLatin1String("break"))
                throw usage(QStringLiteral("--fault: '%1' is not under, over or break").arg(f.value));
            o.statusFaults.push_back(f);
        } else if (arg == QLatin1String("--control-socket")) {
            o.controlSocket = requireValue(args, i);
            if (o.controlSocket->isEmpty())
                throw usage(QStringLiteral("--control-socket needs a path"));
        } else if (arg == QLatin1String("--split")) {
            o.faults.split = true;
        } else {
            throw usage(QStringLiteral("unknown option '%1' (see --help)").arg(arg));
        }
    }
    // Checked after the loop, so the order of the two options doesn't matter.
    if (o.unconfigured && o.mismatch)
        throw usage(QStringLiteral("--unconfigured and --mismatch exclude each other"));
    return o;
}

// Options that weren't given keep the coupler's own settings, except the plain members such as
// dhcp, firmwareOut and faults, which are always copied. Throws std::invalid_argument when a pin
// or status fault doesn't fit the modules.
void SimOptions::applyTo(SimCoupler& device) const {
    SimSettings& s = device.settings;
    if (alias)
        s.alias = *alias;
    if (mac)
        s.mac = *mac;
    // Testing the major number is enough, because parse sets all three or none. A version without
    // a suffix clears any pre-release text.
    if (versionMajor) {
        s.versionMajor = *versionMajor;
        s.versionMinor = *versionMinor;
        s.versionPatch = *versionPatch;
        s.preRelease = preRelease.value_or(QString());
    }
    s.dhcp = dhcp;
    if (unconfigured)
        device.makeUnconfigured();
    if (mismatch)
        device.makeMismatched();
    device.firmwareOutPath = firmwareOut;
    device.faults = faults;
    // After the start state: pins and faults are checked against the register map.
    for (const ChannelSetting& in : inputs)
        device.pinInput(in.slot, in.channel, in.value.toDouble());
    // Here the fault meets the real module: a kind or channel without a matching status bit throws
    // out of applyTo.
    for (const ChannelSetting& f : statusFaults)
        device.setStatusFault(f.slot, f.channel, f.value);
}

// The %1 in the text takes the default module list, so the help follows station::defaultModules().
QString SimOptions::helpText() {
    return QStringLiteral(
               "Usage: tarvek-sim [options]\n"
               "Emulates one TARVEK coupler: Modbus TCP with the coupler's custom functions and the\n"
               "standard functions 1-6, 15, 16 over its register map.\n"
               "\n"
               "  --listen ADDRESS:PORT     Modbus TCP listen address (default 127.0.0.1:5020; port 0: any "
               "free port)\n"
               "  --advertise ADDRESS:PORT  address and port the system block states (default: the listen "
               "address)\n"
               "  --modules CODE,CODE,...   attached modules in rack order (default %1)\n"
               "  --alias TEXT              coupler alias (default TARVEK)\n"
               "  --mac aa:bb:cc:dd:ee:ff   MAC address (default 02:00:00:00:00:01)\n"
               "  --firmware X.Y.Z[-SUFFIX] firmware version (default 1.0.0)\n"
               "  --dhcp                    the coupler takes its address from DHCP\n"
               "  --unconfigured            no stored configuration (status waitingConfig)\n"
               "  --mismatch                the stored configuration names other modules (status "
               "slotMismatch)\n"
               "  --firmware-out PATH       where a completed firmware transfer is written\n"
               "Faults:\n"
               "  --delay-ms N              delay every reply by N ms\n"
               "  --silent FC[,FC...]       never answer these function codes (decimal or 0x hex)\n"
               "  --exception FC:CODE       answer FC with this exception code (repeatable)\n"
               "  --nack PAGE:TIMES         refuse firmware page PAGE this many times (repeatable)\n"
               "  --drop-after N            a connection answers N frames and closes on the next one\n"
               "  --close-on FC[,FC...]     a request with one of these codes closes the connection "
               "unanswered\n"
               "  --split                   send every reply in two TCP segments\n"
               "Inputs (SLOT 1-8 and CHANNEL as the register map's CHANNEL column; repeatable):\n"
               "  --input SLOT.CHANNEL=VALUE  pin an input: 0/1 discrete, raw analog value, or a\n"
               "                            temperature in the module's unit\n"
               "  --fault SLOT.CHANNEL=KIND set the channel's status bit: under, over or break\n"
               "  --control-socket PATH     change inputs while running: a local socket taking one\n"
               "                            command a line, answered \"ok\" or \"error: ...\":\n"
               "                              set SLOT CHANNEL VALUE     pin an input (as --input)\n"
               "                              fault SLOT CHANNEL KIND    set a status bit (as --fault)\n"
               "                              clear SLOT CHANNEL [KIND]  clear the channel's faults\n"
               "                              ping\n"
               "                            e.g. echo 'set 1 3 1' | socat - UNIX-CONNECT:PATH\n"
               "  -h, --help                this text\n"
               "  --version                 the program's version\n")
        .arg(station::defaultModules().join(QLatin1Char(',')));
}

} // namespace tarvek::sim
