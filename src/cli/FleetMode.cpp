/*
 * Runs firmware, configure or system on many couplers in one command. Each runFleet function
 * checks the command line first, then the image, file or settings, and only then lets planFleet
 * collect the targets, which may need a multicast search. The plan and a device procedure go to
 * runPlanned, which runs them through fleet::runFleet, keeps a ProgressBoard up to date and writes
 * a table or one JSON document. Keep that order: it lets a wrong argument or file stop the run
 * before any device is asked.
 */
#include "cli/FleetMode.h"

#include "cli/Arguments.h"
#include "discovery/Discovery.h"
#include "firmware/FirmwareImage.h"
#include "fleet/FleetProcedures.h"
#include "fleet/FleetRunner.h"
#include "fleet/FleetTargets.h"

#include <algorithm>

#include <sys/ioctl.h>
#include <unistd.h>

namespace tarvek::cli {

namespace {
const QString optHosts = QStringLiteral("hosts");
const QString optDiscovered = QStringLiteral("discovered");
const QString optAliasGlob = QStringLiteral("alias-glob");
const QString optOlderThan = QStringLiteral("older-than");
const QString optJobs = QStringLiteral("jobs");
const QString optCanary = QStringLiteral("canary");
const QString optJson = QStringLiteral("json");

// JSON output can be asked for in two ways: the output object is already in JSON mode, or --json
// was parsed as an option. Both count.
bool jsonWanted(const QCommandLineParser& parser, const CliOutput& out) {
    return out.json() || parser.isSet(optJson);
}

// The run options; usage errors (exit 2) come before any file is read or device is asked.
fleet::RunOptions runOptions(const QCommandLineParser& parser) {
    fleet::RunOptions options;
    if (parser.isSet(optJobs)) {
        bool ok = false;
        options.jobs = parser.value(optJobs).toInt(&ok);
        // Text that is no number sets ok to false; 0 and 257 are numbers but fall outside the
        // range.
        if (!ok || options.jobs < 1 || options.jobs > 256)
            throw usageError(QStringLiteral("Invalid --jobs value: %1 (1..256)").arg(parser.value(optJobs)));
    }
    options.canary = parser.isSet(optCanary);
    // The two filters are read only in the discovery branch of planFleet. Without --discovered
    // they would have no effect and the run would reach more devices than the user meant, so the
    // combination is refused.
    if ((parser.isSet(optAliasGlob) || parser.isSet(optOlderThan)) && !parser.isSet(optDiscovered))
        throw usageError(
            QStringLiteral("--alias-glob and --older-than filter --discovered; give --discovered too"));
    return options;
}

// What planFleet hands to runPlanned: a list that is not empty and has its duplicates removed. The
// position in targets is also the index by which the run reports progress.
struct FleetPlan {
    std::vector<fleet::Target> targets;
    fleet::RunOptions options;
};

// The targets from the arguments (hostArgs), --hosts and --discovered, without duplicates.
// Usage errors exit 2; a target that cannot be used or an empty list exits 1.
QCoro::Task<FleetPlan> planFleet(const QCommandLineParser& parser, QStringList hostArgs) {
    FleetPlan plan;
    plan.options = runOptions(parser);
    std::vector<fleet::Target> all;
    try {
        // The three sources add up: HOST arguments first, then the hosts file, then discovery. One
        // command line may use all of them together.
        for (const QString& h : hostArgs)
            all.push_back(fleet::parseTarget(h));
        if (parser.isSet(optHosts)) {
            const auto fromFile = fleet::readHostsFile(parser.value(optHosts));
            all.insert(all.end(), fromFile.begin(), fromFile.end());
        }
        if (parser.isSet(optDiscovered)) {
            // The filter is complete before the multicast goes out, and olderThan is set only when
            // the option was given.
            fleet::DiscoveryFilter filter;
            filter.aliasGlob = parser.value(optAliasGlob);
            if (parser.isSet(optOlderThan))
                filter.olderThan = fleet::Version::parse(parser.value(optOlderThan));
            auto discovering = sendAndListenMulticast();
            const DiscoveryResult found = co_await discovering;
            const auto chosen = fleet::targetsFromDiscovery(found, filter);
            all.insert(all.end(), chosen.begin(), chosen.end());
        }
    } catch (const fleet::TargetError& e) {
        // A bad HOST argument, hosts file or filter value arrives here as a TargetError and
        // becomes a refusal with the same message.
        throw refused(e.message());
    }
    // The same coupler may be named as an argument and found by discovery as well. Left in twice,
    // it could be worked on by two procedures at the same time.
    plan.targets = fleet::withoutDuplicates(all);
    // Reached for example when the filters leave nothing over or the hosts file names no device.
    // The text depends on whether a search was part of the run.
    if (plan.targets.empty())
        throw refused(parser.isSet(optDiscovered) ? QStringLiteral("No devices found")
                                                  : QStringLiteral("No devices given"));
    co_return plan;
}

// Without any target (no HOST argument, no --hosts, no --discovered) the command line is incomplete.
void requireTargets(const QCommandLineParser& parser, qsizetype hostArgs, const QString& command,
                    const QString& trailing) {
    // The count may be 0 or even -1, because callers subtract the trailing IMAGE or FILE from the
    // number of arguments. With "firmware image.bin" it is 0 and the usage text appears; with
    // "firmware --hosts list image.bin" it is 0 too, but the option supplies the targets.
    if (hostArgs <= 0 && !parser.isSet(optHosts) && !parser.isSet(optDiscovered))
        throw usageError(
            QStringLiteral("Missing argument.\nUsage: tarvek %1 %2").arg(command, fleetSynopsis(trailing)));
}

// The label alone, or the label with the alias in brackets. The constructor of ProgressBoard
// computes its column width for this same form, so the two must change together.
QString deviceText(const fleet::DeviceResult& r) {
    return r.target.alias.isEmpty() ? r.target.label()
                                    : QStringLiteral("%1 (%2)").arg(r.target.label(), r.target.alias);
}

// One line per device, redrawn in place on a terminal.
class ProgressBoard {
public:
    // Prints one waiting row per target, in target order. It must run before the devices start,
    // because set() finds a row by moving the cursor back up into this block. An inactive board
    // keeps no rows and writes nothing.
    ProgressBoard(bool active, const std::vector<fleet::Target>& targets) : m_active(active) {
        if (!m_active)
            return;
        // The 3 stands for the blank and the two brackets that deviceText puts around an alias: a
        // label of 12 characters and an alias of 5 need 20.
        for (const auto& t : targets)
            m_width =
                std::max(m_width, int(t.label().size()) + (t.alias.isEmpty() ? 0 : int(t.alias.size()) + 3));
        for (const auto& t : targets) {
            fleet::DeviceResult r;
            r.target = t;
            m_lines << format(deviceText(r), QStringLiteral("waiting"));
        }
        // The last newline leaves the cursor on the row below the block. That is the resting place
        // from which set() counts.
        writeStdout(m_lines.join('\n') + '\n');
    }

    // Rewrites the row of one target and puts the cursor back where it was. An index outside the
    // list is ignored, and so are all calls on an inactive board, whose list is empty.
    void set(int index, const QString& device, const QString& status) {
        if (!m_active || index < 0 || index >= m_lines.size())
            return;
        m_lines[index] = format(device, status);
        // Rows between the resting place and the wanted one: with 5 rows, index 0 is 5 up and
        // index 4 is 1 up.
        const int up = int(m_lines.size()) - index;
        // Up, to the first column, erase, write, then down by the same number. Other output
        // between two calls would shift the block and make later rows land in the wrong place.
        writeStdout(QStringLiteral("\033[%1A\r\033[K%2\033[%1B\r").arg(up).arg(m_lines[index]));
    }

private:
    // One terminal row each: a line that wrapped would throw the cursor arithmetic off.
    QString format(const QString& device, const QString& status) const {
        // The negative width pads the device on the right, so the statuses line up. The cut at one
        // column less than the terminal keeps the last cell free: 80 columns give at most 79
        // characters. A very narrow terminal still gets 20.
        return QStringLiteral("%1  %2").arg(device, -m_width).arg(status).left(std::max(20, m_columns - 1));
    }
    // Falls back to 80 when the size cannot be read or is reported as zero.
    static int terminalColumns() {
        winsize w{};
        return ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &w) == 0 && w.ws_col > 0 ? int(w.ws_col) : 80;
    }
    // Set by its initializer before the constructor body runs, which already calls format().
    int m_columns = terminalColumns();
    bool m_active;
    int m_width = 0;
    QStringList m_lines;
};

// Carries out a finished plan and reports it; the exit status is exitOk only when
// fleet::allSucceeded says so. Operation, plan and procedure are taken by value and live in the
// coroutine. Parser and output are references and must outlive it, which the callers ensure by
// awaiting it before they return.
QCoro::Task<int> runPlanned(QString operation, FleetPlan plan, fleet::DeviceProcedure procedure,
                            const QCommandLineParser& parser, CliOutput& out) {
    const bool json = jsonWanted(parser, out);
    // Shared, because both observer callbacks keep a copy. With JSON the board stays inactive, so
    // stdout carries nothing but the document.
    auto board = std::make_shared<ProgressBoard>(!json && CliOutput::stdoutIsTerminal(), plan.targets);
    fleet::RunObserver observer;
    // Called with a device's result when its state changes. Only the two final states add the time
    // and message, for example "(12.3 s)" after the state name.
    observer.changed = [board](int index, const fleet::DeviceResult& r) {
        QString status = fleet::stateName(r.state);
        if (r.state == fleet::DeviceState::succeeded || r.state == fleet::DeviceState::failed)
            status += QStringLiteral(" (%1 s) %2").arg(r.seconds, 0, 'f', 1).arg(r.message);
        board->set(index, deviceText(r), status);
    };
    // The progress callback gets only an index and a text, so it carries its own copy of the
    // targets to look up the label and alias.
    const std::vector<fleet::Target> targets = plan.targets;
    observer.progress = [board, targets](int index, const QString& status) {
        fleet::DeviceResult r;
        r.target = targets[size_t(index)];
        board->set(index, deviceText(r), status);
    };
    auto running = fleet::runFleet(plan.targets, procedure, plan.options, observer);
    const std::vector<fleet::DeviceResult> results = co_await running;
    const bool allOk = fleet::allSucceeded(results);
    const auto count = [&results](fleet::DeviceState s) {
        return int(
            std::count_if(results.begin(), results.end(), [s](const auto& r) { return r.state == s; }));
    };

    if (json) {
        // The ordered form keeps the keys in the order written here, so the documents of different
        // runs compare easily.
        nlohmann::ordered_json devices = nlohmann::ordered_json::array();
        for (const auto& r : results)
            devices.push_back({{"device", r.target.label().toStdString()},
                               {"host", r.target.host.toStdString()},
                               {"port", r.target.port},
                               {"alias", r.target.alias.toStdString()},
                               {"ok", r.ok()},
                               {"result", fleet::stateName(r.state).toStdString()},
                               {"seconds", r.seconds},
                               {"message", r.message.toStdString()}});
        const nlohmann::ordered_json doc{{"ok", allOk},
                                         {"operation", operation.toStdString()},
                                         {"succeeded", count(fleet::DeviceState::succeeded)},
                                         {"failed", count(fleet::DeviceState::failed)},
                                         {"skipped", count(fleet::DeviceState::skipped)},
                                         {"devices", devices}};
        // An output object in JSON mode writes the document itself. When only the option of this
        // command asked for JSON, the text goes straight to stdout, indented by two.
        if (out.json())
            out.document(doc);
        else
            writeStdout(QString::fromStdString(doc.dump(2)) + '\n');
        co_return allOk ? exitOk : exitRefused;
    }

    // Starts at the width of the heading, so the column fits even when the device texts are
    // shorter.
    int width = int(QStringLiteral("DEVICE").size());
    for (const auto& r : results)
        width = std::max(width, int(deviceText(r).size()));
    out.line(QString());
    // Negative widths align to the left, the 7 of the seconds to the right. Heading and rows must
    // use the same widths.
    out.line(QStringLiteral("%1  %2  %3  %4")
                 .arg(QStringLiteral("DEVICE"), -width)
                 .arg(QStringLiteral("RESULT"), -9)
                 .arg(QStringLiteral("SECONDS"), 7)
                 .arg(QStringLiteral("MESSAGE")));
    for (const auto& r : results)
        out.line(QStringLiteral("%1  %2  %3  %4")
                     .arg(deviceText(r), -width)
                     .arg(fleet::stateName(r.state), -9)
                     .arg(r.seconds, 7, 'f', 1)
                     .arg(r.message));
    const QString summary = QStringLiteral("%1 of %2 devices succeeded")
                                .arg(count(fleet::DeviceState::succeeded))
                                .arg(results.size());
    // With a failure the summary goes out as an error and splits the rest into failed and not
    // started. Of 5 devices, 3 succeeded, 1 failed and 1 skipped reads "3 of 5 devices succeeded
    // (1 failed, 1 not started)".
    if (allOk)
        out.line(summary);
    else
        out.error(summary + QStringLiteral(" (%1 failed, %2 not started)")
                                .arg(count(fleet::DeviceState::failed))
                                .arg(count(fleet::DeviceState::skipped)));
    co_return allOk ? exitOk : exitRefused;
}
} // namespace

void addFleetOptions(QCommandLineParser& parser) {
    parser.addOption(
        {optHosts,
         QStringLiteral("Several devices: one HOST[:PORT] per line of FILE ('#' starts a comment)."),
         QStringLiteral("FILE")});
    parser.addOption({optDiscovered, QStringLiteral("Several devices: every coupler that discovery finds.")});
    parser.addOption({optAliasGlob,
                      QStringLiteral("With --discovered: only aliases matching this pattern (* and ?)."),
                      QStringLiteral("PATTERN")});
    parser.addOption(
        {optOlderThan,
         QStringLiteral("With --discovered: only couplers whose firmware is older than VERSION."),
         QStringLiteral("VERSION")});
    parser.addOption(
        {optJobs, QStringLiteral("Devices worked on at the same time (default 8)."), QStringLiteral("N")});
    parser.addOption(
        {optCanary, QStringLiteral("Runs the first device alone first and stops when it fails.")});
    // Commands that already have --json keep theirs (addOption refuses a second one).
    parser.addOption(
        {optJson, QStringLiteral("Writes one JSON document with a result per device to stdout.")});
}

// simplified() folds runs of blanks, so an empty trailing part leaves no double blank before the
// bar.
QString fleetSynopsis(const QString& trailing) {
    return QStringLiteral("HOST[:PORT]... %1 | --hosts FILE | --discovered [--alias-glob PATTERN] "
                          "[--older-than VERSION] [--jobs N] [--canary] [--json]")
        .arg(trailing)
        .simplified();
}

// The count is compared for inequality, so too few arguments lead here as well. With singleCount
// 2, HOST IMAGE stays single, A B IMAGE is a fleet, and IMAGE alone is a fleet whose targets must
// come from an option; requireTargets then complains if none is given.
bool fleetRequested(const QCommandLineParser& parser, int singleCount) {
    for (const QString& o :
         {optHosts, optDiscovered, optAliasGlob, optOlderThan, optJobs, optCanary, optJson})
        if (parser.isSet(o))
            return true;
    return parser.positionalArguments().size() != singleCount;
}

QCoro::Task<int> runFleetFirmware(const QCommandLineParser& parser, CliOutput& out) {
    const QStringList args = parser.positionalArguments();
    requireTargets(parser, args.size() - 1, QStringLiteral("firmware"), QStringLiteral("IMAGE"));
    // Called only for its usage errors, so that they come before the image is read. planFleet
    // builds the options it uses with a second call.
    runOptions(parser);
    const QString path = args.last();
    // The image is read and checked once, before any device is asked.
    FirmwareSelection selection;
    QString refusal;
    selectFirmwareFile(
        selection, [path]() -> std::optional<QString> { return path; },
        [&refusal](const Notice& n) {
            // Keeps the first red notice as the reason; later ones and other colours are dropped.
            // It becomes the text of the refusal below.
            if (n.color == NoticeColor::red && refusal.isEmpty())
                refusal = n.text;
        });
    if (!selection.fileSelected)
        throw refused(refusal.isEmpty() ? QStringLiteral("The firmware image was not accepted: ") + path
                                        : refusal);
    // All arguments but the last are hosts: A B IMAGE gives A and B, and IMAGE alone gives an
    // empty list.
    auto planning = planFleet(parser, args.mid(0, args.size() - 1));
    FleetPlan plan = co_await planning;
    auto running = runPlanned(QStringLiteral("firmware"), plan,
                              fleet::firmwareProcedure(selection.firmwareBytes), parser, out);
    const int status = co_await running;
    co_return status;
}

QCoro::Task<int> runFleetConfigure(const QCommandLineParser& parser, CliOutput& out) {
    const QStringList args = parser.positionalArguments();
    requireTargets(parser, args.size() - 1, QStringLiteral("configure"), QStringLiteral("FILE"));
    // As in the firmware run, this call serves only to raise usage errors before the file is
    // looked at.
    runOptions(parser);
    const QString path = args.last();
    // A station file that fails its checks stops the run before anything is sent.
    const QString problem = fleet::checkStationFile(path);
    if (!problem.isEmpty())
        throw refused(problem);
    // The last argument is the station file, so it is left out of the hosts.
    auto planning = planFleet(parser, args.mid(0, args.size() - 1));
    FleetPlan plan = co_await planning;
    auto running =
        runPlanned(QStringLiteral("configure"), plan, fleet::configureProcedure(path), parser, out);
    const int status = co_await running;
    co_return status;
}

QCoro::Task<int> runFleetSystem(const QCommandLineParser& parser, CliOutput& out) {
    // There is no trailing file here: every positional argument is a host, so the full count is
    // passed.
    requireTargets(parser, parser.positionalArguments().size(), QStringLiteral("system"),
                   QStringLiteral("--keepalive S | --link-down B | --dhcp on"));
    runOptions(parser);
    // These values belong to a single device. Writing the same alias or address to several
    // couplers would make them clash, so the options are refused instead of being ignored.
    for (const QString& o :
         {QStringLiteral("alias"), QStringLiteral("ip"), QStringLiteral("subnet"), QStringLiteral("gateway")})
        if (parser.isSet(o))
            throw usageError(
                QStringLiteral("--%1 is a setting of one device; several devices take only --keepalive, "
                               "--link-down and --dhcp on")
                    .arg(o));
    fleet::CommonSystemSettings settings;
    if (parser.isSet(QStringLiteral("dhcp"))) {
        // Lower case for the comparison only; the message repeats the value as it was typed.
        const QString v = parser.value(QStringLiteral("dhcp")).toLower();
        if (v != QLatin1String("on"))
            throw usageError(
                QStringLiteral("--dhcp %1 needs an address per device; several devices take only --dhcp on")
                    .arg(parser.value(QStringLiteral("dhcp"))));
        settings.dhcpOn = true;
    }
    // Passed on as text; nothing in this function parses it.
    if (parser.isSet(QStringLiteral("keepalive")))
        settings.keepalive = parser.value(QStringLiteral("keepalive"));
    if (parser.isSet(QStringLiteral("link-down"))) {
        const QString v = parser.value(QStringLiteral("link-down")).toLower();
        if (v == QLatin1String("disable"))
            settings.linkDown = LinkDownBehavior::disableOutputs;
        else if (v == QLatin1String("hold"))
            settings.linkDown = LinkDownBehavior::holdLastState;
        else if (v == QLatin1String("stop"))
            settings.linkDown = LinkDownBehavior::stopMode;
        else
            throw refused(QStringLiteral("Invalid --link-down value: %1 (disable, hold or stop)")
                              .arg(parser.value(QStringLiteral("link-down"))));
    }
    // True when only options such as --hosts or --jobs were given: there are targets but nothing
    // to change.
    if (!settings.any())
        throw usageError(QStringLiteral("Several devices: give --keepalive, --link-down or --dhcp on"));
    // The values are checked once for all devices, before a discovery is sent or a coupler is
    // connected.
    const QString problem = fleet::checkCommonSettings(settings);
    if (!problem.isEmpty())
        throw refused(problem);
    auto planning = planFleet(parser, parser.positionalArguments());
    FleetPlan plan = co_await planning;
    auto running = runPlanned(QStringLiteral("system"), plan, fleet::systemProcedure(settings), parser, out);
    const int status = co_await running;
    co_return status;
}

} // namespace tarvek::cli
