/*
 * Splits the UDP options off the program's argument list. take walks the list once, stores the
 * switches it knows and collects the rest for the general parser. applyTo later copies the timing
 * and fault values into the UDP device's options, while the caller reads enabled, ip and
 * listenGiven itself. Bad values end in std::invalid_argument with a text fit for the user.
 */
#include "sim/udp/SimUdpCommandLine.h"

#include <cmath>
#include <limits>
#include <stdexcept>

namespace tarvek::sim {

namespace {
std::invalid_argument usage(const QString& text) {
    return std::invalid_argument(text.toStdString());
}

// Both limits are inclusive. Base 0 lets toInt follow the prefix, so "0x10" is 16 and "010" is
// octal 8.
int integerIn(const QString& name, const QString& text, int min, int max) {
    bool ok = false;
    const int v = text.toInt(&ok, 0);
    if (!ok || v < min || v > max)
        throw usage(
            QStringLiteral("%1: '%2' is not a number from %3 to %4").arg(name, text).arg(min).arg(max));
    return v;
}
} // namespace

// The caller's list is replaced only at the very end, so a throw leaves it as it was. A switch
// given twice keeps its last value.
SimUdpCommandLine SimUdpCommandLine::take(QStringList& arguments) {
    SimUdpCommandLine o;
    QStringList rest;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString arg = arguments[i];
        const qsizetype eq = arg.indexOf(QLatin1Char('='));
        // "--udp-final-code=3" gives the name "--udp-final-code". The test eq > 2 demands at least
        // one character between the dashes and the equals sign; other arguments are their own
        // name.
        const QString name = arg.startsWith(QLatin1String("--")) && eq > 2 ? arg.left(eq) : arg;
        // Call this at most once per option: in the "--name value" form it advances i, so the loop
        // skips the value. The next argument is taken whatever it looks like, so "--ip --no-udp"
        // fails with "--no-udp" as a bad address.
        auto value = [&]() -> QString {
            if (eq > 2 && name != arg)
                return arg.mid(eq + 1);
            if (i + 1 >= arguments.size())
                throw usage(name + QStringLiteral(" needs a value"));
            return arguments[++i];
        };
        // Index 0 is the program name and is kept, hence i > 0 in every branch. Switches without a
        // value also need name == arg; "--no-udp=x" therefore stays in the list for the general
        // parser.
        if (i > 0 && name == QLatin1String("--no-udp") && name == arg) {
            o.enabled = false;
        } else if (i > 0 && name == QLatin1String("--ip")) {
            const QString text = value();
            QHostAddress a;
            if (!a.setAddress(text) || a.protocol() != QAbstractSocket::IPv4Protocol)
                throw usage(QStringLiteral("--ip: '%1' is not an IPv4 address").arg(text));
            o.ip = a;
        } else if (i > 0 && name == QLatin1String("--restart-after")) {
            const QString text = value();
            bool ok = false;
            const double seconds = text.toDouble(&ok);
            if (!ok || !std::isfinite(seconds) || seconds < 0 || seconds > 3600)
                throw usage(QStringLiteral("--restart-after: '%1' is not a number of seconds from 0 to 3600")
                                .arg(text));
            // 0.25 seconds become 250 ms; the upper limit of 3600 seconds gives 3600000, which
            // fits an int.
            o.restartAfterMs = int(std::lround(seconds * 1000));
        } else if (i > 0 && name == QLatin1String("--udp-ignore-discovery")) {
            const QString text = value();
            // "all" is stored as the largest int, which SimUdpDevice does not count down. Giving
            // that number itself has the same effect.
            o.ignoreDiscoveryRequests = text == QLatin1String("all")
                                            ? std::numeric_limits<int>::max()
                                            : integerIn(name, text, 0, std::numeric_limits<int>::max());
        } else if (i > 0 && name == QLatin1String("--udp-ignore-initial") && name == arg) {
            o.ignoreInitial = true;
        } else if (i > 0 && name == QLatin1String("--udp-initial-code")) {
            o.initialAckCode = integerIn(name, value(), 0, 255);
        } else if (i > 0 && name == QLatin1String("--udp-ignore-final") && name == arg) {
            o.ignoreFinal = true;
        } else if (i > 0 && name == QLatin1String("--udp-final-code")) {
            o.finalAckCode = integerIn(name, value(), 0, 255);
        } else if (i > 0 && name == QLatin1String("--udp-restart-notices")) {
            o.restartNotices = integerIn(name, value(), 0, 1000);
        } else {
            // --listen is only noted here, in both its forms, and stays in the list with its value
            // because the general parser handles it.
            if (i > 0 && name == QLatin1String("--listen"))
                o.listenGiven = true;
            rest << arg;
        }
    }
    arguments = rest;
    return o;
}

QString SimUdpCommandLine::helpText() {
    return QStringLiteral(
        "UDP side (discovery, identify, factory reset):\n"
        "  --ip ADDRESS              the coupler's address: stated in discovery replies, UDP bound to it\n"
        "                            (and the Modbus listen address unless --listen is given)\n"
        "  --restart-after SECONDS   after an accepted factory reset, the simulated power cycle lasts\n"
        "                            this long before the restart notice (default 5)\n"
        "  --no-udp                  no UDP side\n"
        "UDP fault switches:\n"
        "  --udp-ignore-discovery N|all  leave the first N discovery requests (or all) unanswered\n"
        "  --udp-ignore-initial      never acknowledge the initial factory-reset command\n"
        "  --udp-initial-code CODE   acknowledge the initial command with CODE (0..255; 1 accepts)\n"
        "  --udp-ignore-final        never acknowledge the final factory-reset command\n"
        "  --udp-final-code CODE     acknowledge the final command with CODE (0..255; 1 restores)\n"
        "  --udp-restart-notices N   send the restart notice N times (0..1000, default 1)\n");
}

// Leaves the address and the final window in options untouched; the caller sets the address
// separately.
void SimUdpCommandLine::applyTo(SimUdpOptions& options) const {
    options.restartAfterMs = restartAfterMs;
    options.ignoreDiscoveryRequests = ignoreDiscoveryRequests;
    options.ignoreInitial = ignoreInitial;
    options.initialAckCode = initialAckCode;
    options.ignoreFinal = ignoreFinal;
    options.finalAckCode = finalAckCode;
    options.restartNotices = restartNotices;
}

} // namespace tarvek::sim
