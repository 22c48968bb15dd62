/*
 * Shows a coupler's points as a table or JSON and can hold outputs forced meanwhile. After the
 * options are checked, one loop does the work: each round steps IoLinkWatch, polls IoCheck, prints
 * if a snapshot is still due and sleeps for the rest of the period. IoCheck keeps the list of
 * forces, and this list decides what is written again, dropped or released. Signals only complete
 * a one-shot, so each way out of the loop passes the release code after it. Code added between the
 * first force and that release must not leave the function early.
 */
#include "cli/IoCommand.h"

#include "checkout/IoList.h"
#include "common/OneShot.h"
#include "common/StopSignals.h"
#include "coupler/CouplerTexts.h"
#include "coupler/Tarvek.h"
#include "iocheck/IoCheck.h"
#include "iocheck/IoLinkWatch.h"
#include "iocheck/IoSnapshotJson.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>

#include <algorithm>
#include <memory>

namespace tarvek::cli {

using namespace tarvek::iocheck;

namespace {

const QString optWatch = QStringLiteral("watch");
const QString optSamples = QStringLiteral("samples");
const QString optRate = QStringLiteral("rate");
const QString optForce = QStringLiteral("force");
const QString optHold = QStringLiteral("hold");
const QString optReforce = QStringLiteral("reforce");
const QString optTags = QStringLiteral("tags");

// How long forces left without a link wait for it to come back before they are reported unreleased.
constexpr int releaseReconnectMs = 5000;

// Columns padded to their widest cell.
QStringList aligned(const std::vector<QStringList>& rows) {
    std::vector<int> widths;
    for (const QStringList& row : rows) {
        // Rows may differ in length. The list only grows, and new columns start at width 0.
        widths.resize(std::max(widths.size(), size_t(row.size())), 0);
        for (int i = 0; i < row.size(); ++i)
            widths[size_t(i)] = std::max(widths[size_t(i)], int(row[i].size()));
    }
    QStringList lines;
    for (const QStringList& row : rows) {
        QString line;
        // Two blanks separate the columns; the last cell of a row needs no padding.
        for (int i = 0; i < row.size(); ++i)
            line += i + 1 < row.size() ? row[i].leftJustified(widths[size_t(i)] + 2) : row[i];
        lines << line.trimmed();
    }
    return lines;
}

// Relies on the snapshot running parallel to the point list: values[k] belongs to points[k] and
// status[b] to list.status[b]. A null tags leaves out the TAG column.
QStringList snapshotTable(const IoCheck& check, const IoSnapshot& snap, const checkout::IoList* tags) {
    const IoPointList& list = check.points();
    std::vector<QStringList> rows;
    rows.push_back({QStringLiteral("SLOT"), QStringLiteral("MODEL"), QStringLiteral("CHANNEL"),
                    QStringLiteral("ADDRESS"), QStringLiteral("VALUE"), QStringLiteral("UNIT"),
                    QStringLiteral("STATUS")});
    // The heading gets its extra cell in front here, and each row gets its own below. Both depend
    // on the same test, otherwise the columns would shift.
    if (tags)
        rows.back().insert(0, QStringLiteral("TAG"));
    for (size_t k = 0; k < list.points.size(); ++k) {
        const IoPoint& p = list.points[k];
        const IoPointValue& v = snap.values[k];
        QStringList status;
        if (v.stale)
            status << QStringLiteral("stale: ") + v.reason;
        // A set bit is shown in the row of the input with the same slot and channel. Outputs are
        // passed over, since an output may have the same channel number as an input and the bit
        // would appear twice.
        for (size_t b = 0; b < list.status.size(); ++b) {
            const IoStatusPoint& bit = list.status[b];
            if (bit.slot == p.slot && bit.channel == p.channel && !p.isOutput() && snap.status[b].set)
                status << bit.name;
        }
        if (check.isForced(p))
            status << QStringLiteral("FORCED");
        rows.push_back({QString::number(p.slot), p.model, QString::number(p.channel), p.registerText(),
                        valueText(p, v), p.unit, status.join(QStringLiteral(", "))});
        if (tags)
            rows.back().insert(0, tags->tagOf(p));
    }
    QStringList lines = aligned(rows);
    // Module-wide bits, and bits whose channel has no input point, below the table.
    QString staleStatus;
    for (size_t b = 0; b < list.status.size(); ++b) {
        const IoStatusPoint& bit = list.status[b];
        const IoStatusValue& v = snap.status[b];
        if (v.stale) {
            // Only one reason is kept, and it is printed once below the table instead of once per
            // bit.
            staleStatus = v.reason;
            continue;
        }
        // The counterpart of the test in the rows above: what has no input row to appear in is
        // listed here, so no set bit is lost. Change the two together.
        if (v.set && (bit.channel == 0 || !list.find(bit.slot, bit.channel, false)))
            lines << QStringLiteral("Slot %1 (%2): %3").arg(bit.slot).arg(bit.model, bit.name);
    }
    if (!staleStatus.isEmpty())
        lines << QStringLiteral("Status bits stale: ") + staleStatus;
    return lines;
}

} // namespace

// Turns one --force value into a request: "3.2=on" gives slot 3, channel 2, value 1. Only the form
// and the slot range are checked here. Whether the channel exists and takes the value is known
// only after connecting, through IoCheck::refusal.
ForceRequest parseForce(const QString& text) {
    // Compiled once and kept. The last group takes the whole rest of the text, so a bad value gets
    // its own message further down.
    static const QRegularExpression re(QStringLiteral("^(\\d+)\\.(\\d+)=(.+)$"));
    const auto m = re.match(text.trimmed());
    if (!m.hasMatch())
        throw usageError(QStringLiteral("--force expects SLOT.CHANNEL=VALUE, got '%1'").arg(text));
    ForceRequest f;
    f.slot = m.captured(1).toInt();
    f.channel = m.captured(2).toInt();
    const QString value = m.captured(3).trimmed().toLower();
    bool ok = false;
    if (value == QLatin1String("on") || value == QLatin1String("true")) {
        f.value = 1;
    } else if (value == QLatin1String("off") || value == QLatin1String("false")) {
        f.value = 0;
    } else {
        f.value = value.toDouble(&ok);
        if (!ok)
            throw usageError(QStringLiteral("--force: '%1' is not a number (or on/off)").arg(m.captured(3)));
    }
    // Digits too long for an int are converted to 0, so they are caught here as well.
    if (f.slot < 1 || f.slot > Tarvek::maxSlots)
        throw usageError(QStringLiteral("--force: slot %1 is not 1..8").arg(m.captured(1)));
    return f;
}

QString IoCommand::name() const {
    return QStringLiteral("io");
}
QString IoCommand::description() const {
    return QStringLiteral("Shows every input, output and status bit of a coupler live (a table, --watch, or "
                          "--json: one document per snapshot, one per line) and forces outputs with --force, "
                          "released when --hold ends or on "
                          "Ctrl-C.");
}
QString IoCommand::synopsis() const {
    return QStringLiteral(
        "HOST[:PORT] [--watch] [--json [--samples N]] [--rate N] [--force SLOT.CHANNEL=VALUE]... "
        "[--hold SECONDS] [--reforce] [--tags FILE]");
}
void IoCommand::addOptions(QCommandLineParser& parser) const {
    parser.addPositionalArgument(QStringLiteral("HOST[:PORT]"), QStringLiteral("The coupler's address."));
    parser.addOption({optWatch, QStringLiteral("Refreshes the table until Ctrl-C.")});
    parser.addOption(
        {optSamples, QStringLiteral("Prints N snapshots, then ends (default 1)."), QStringLiteral("N")});
    parser.addOption(
        {optRate, QStringLiteral("Snapshots per second (1-50, default 5)."), QStringLiteral("N")});
    parser.addOption(
        {optForce,
         QStringLiteral("Forces an output: SLOT 1-8, CHANNEL as the map's CHANNEL column, VALUE 0/1 "
                        "(or on/off) for a coil, 0-65535 for a register. Repeatable."),
         QStringLiteral("SLOT.CHANNEL=VALUE")});
    parser.addOption(
        {optHold, QStringLiteral("Keeps the forces this long, then releases them (default: until Ctrl-C)."),
         QStringLiteral("SECONDS")});
    parser.addOption(
        {optReforce, QStringLiteral("Writes the forced values again when the connection comes back "
                                    "after a loss (otherwise the forces end with the connection).")});
    parser.addOption({optTags,
                      QStringLiteral("Shows each point's tag from an I/O list (CSV: tag, description, slot, "
                                     "channel, ...; see tarvek checkout)."),
                      QStringLiteral("FILE")});
}
int IoCommand::minArguments() const {
    return 1;
}

QCoro::Task<int> IoCommand::execute(const QCommandLineParser& parser, CliOutput& out) {
    // Options first: a usage error sends nothing.
    std::vector<ForceRequest> forceRequests;
    // The option may be repeated; values() returns each occurrence in the order of the command
    // line, and the outputs are later written in that order.
    for (const QString& f : parser.values(optForce))
        forceRequests.push_back(parseForce(f));
    int samples = 1;
    if (parser.isSet(optSamples)) {
        bool ok = false;
        samples = parser.value(optSamples).toInt(&ok);
        if (!ok || samples < 1)
            throw usageError(
                QStringLiteral("--samples: '%1' is not a number above 0").arg(parser.value(optSamples)));
    }
    int rate = IoCheck::defaultRatePerSecond;
    if (parser.isSet(optRate)) {
        bool ok = false;
        rate = parser.value(optRate).toInt(&ok);
        if (!ok || rate < 1 || rate > 50)
            throw usageError(
                QStringLiteral("--rate: '%1' is not a number from 1 to 50").arg(parser.value(optRate)));
    }
    // Unset and zero differ. Without --hold the forces stay until a signal; with 0 they last only
    // while the requested snapshots are taken.
    std::optional<qint64> holdMs;
    if (parser.isSet(optHold)) {
        bool ok = false;
        const double seconds = parser.value(optHold).toDouble(&ok);
        // The upper limit is one year, which keeps the conversion to milliseconds far from
        // overflow; 2.5 becomes 2500.
        if (!ok || seconds < 0 || seconds > 86400.0 * 365)
            throw usageError(
                QStringLiteral("--hold: '%1' is not a number of seconds").arg(parser.value(optHold)));
        holdMs = qint64(seconds * 1000.0);
    }
    if (holdMs && forceRequests.empty())
        throw usageError(QStringLiteral("--hold needs --force"));
    const bool reforce = parser.isSet(optReforce);
    if (reforce && forceRequests.empty())
        throw usageError(QStringLiteral("--reforce needs --force"));
    const bool watch = parser.isSet(optWatch);
    const bool json = out.json();
    // Whole milliseconds per round: 5 per second gives 200, 50 gives 20, and 3 gives 333.
    const int periodMs = 1000 / rate;
    const DeviceAddress address = parseDeviceAddress(parser.positionalArguments().at(0));

    Tarvek coupler;
    auto connecting = connectAndRead(coupler, address, out);
    co_await connecting;
    IoCheck check(coupler);
    check.lateLimitMs = IoCheck::lateLimitFor(rate, toolSettings().requestTimeoutMs);
    std::optional<checkout::IoList> tags;
    if (parser.isSet(optTags)) {
        try {
            // The tag list is read against the points of the connected coupler, so it cannot be
            // read along with the other options. A bad file therefore ends an open connection.
            tags = checkout::readIoListFile(parser.value(optTags), check.points());
        } catch (const TarvekException& e) {
            coupler.disconnect();
            throw refused(e.message());
        }
    }
    // A lost connection is tried again with a growing pause; the hook only notes the reason.
    IoLinkWatch link(coupler);
    // The hook holds a copy of link, and the loop sees the loss through its own object at the next
    // step. It stays installed until it is cleared near the end.
    coupler.onConnectionLost = [link](const QString& why) mutable { link.connectionLost(why); };

    // From here on Ctrl-C and SIGTERM end the run through the release.
    // Ctrl-C and SIGTERM complete a one-shot instead of ending the program, so forced outputs
    // are released first.
    OneShot<int> stop;
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::signalled,
                     [stop](int number) mutable { stop.complete(number); });
    // A signal alone does not change this: a run ended by Ctrl-C with its forces released counts
    // as a success.
    int exitCode = exitOk;

    // Every force is checked before the first is written.
    for (const ForceRequest& f : forceRequests) {
        // One refusal ends the run with nothing written, even if the other requests were fine.
        if (const auto why = check.refusal(f.slot, f.channel, f.value)) {
            coupler.disconnect();
            throw refused(*why);
        }
    }
    QStringList forceFailures;
    for (const ForceRequest& f : forceRequests) {
        const IoPoint* p = check.points().find(f.slot, f.channel, true);
        // Finds the force recorded for this output by register address and type, or null when
        // IoCheck recorded none. It is looked up afresh after each write, since the list changes
        // with it.
        const auto entry = [&check, p]() -> const IoForce* {
            for (const IoForce& done : check.forces())
                if (p && done.point.address == p->address && done.point.type == p->type)
                    return &done;
            return nullptr;
        };
        try {
            auto written = check.force(f.slot, f.channel, f.value);
            co_await written;
        } catch (const std::exception& e) {
            // A write without an answer may have reached the output: only that much is known.
            const IoForce* unknown = entry();
            forceFailures << (unknown && !unknown->confirmed
                                  ? QStringLiteral("%1 written value not confirmed: %2")
                                        .arg(pointName(unknown->point), errorText(e))
                                  : QStringLiteral("Slot %1 channel %2 not forced: %3")
                                        .arg(f.slot)
                                        .arg(f.channel)
                                        .arg(errorText(e)));
            // The first failure stops the remaining writes and also keeps the snapshot loop from
            // starting. Outputs forced before it are still released below.
            break;
        }
        // The recorded entry gives the value now held and the one found before the force.
        if (const IoForce* done = entry())
            out.line(QStringLiteral("Forced slot %1 channel %2 (%3) to %4 (was %5)")
                         .arg(f.slot)
                         .arg(f.channel)
                         .arg(p->registerText())
                         .arg(done->value)
                         .arg(done->previous));
    }
    const bool forcing = !forceRequests.empty() && forceFailures.isEmpty();
    // The hold is measured from here, after the last write, so slow writes do not shorten it.
    QElapsedTimer held;
    held.start();

    // Snapshots: one (table), until Ctrl-C (--watch), or N (--samples). While forces are held the
    // run also lasts until the hold ends or Ctrl-C, and keeps reading at the snapshot rate so a
    // lost coupler is seen at once.
    const bool terminal = CliOutput::stdoutIsTerminal();
    int printed = 0;
    bool anyStale = false;
    bool modulesChanged = false;
    QString linkNote; // the last link message, repeated on a refreshed terminal table
    while (forceFailures.isEmpty() && !stop.isDone()) {
        // Two reasons to go on, independent of each other. With --hold 10 and the default single
        // sample, one table is printed and the rounds then continue silently until ten seconds are
        // over.
        const bool moreSnapshots = watch || printed < samples;
        const bool holding = forcing && (!holdMs || held.elapsed() < *holdMs);
        if (!moreSnapshots && !holding)
            break;
        QElapsedTimer cycle;
        cycle.start();

        // The link comes first in each round: it may bring the connection back, and the poll after
        // it then already reads from the coupler again.
        auto stepping = link.step();
        const IoLinkWatch::Step step = co_await stepping;
        if (step.event != IoLinkWatch::Event::none) {
            out.error(step.text);
            linkNote = step.text;
        }
        if (step.event == IoLinkWatch::Event::changed) {
            modulesChanged = true;
            // The forces were made on other modules: nothing is written to this device.
            for (const IoForce& f : check.forgetForces())
                out.error(QStringLiteral("%1: force dropped, nothing written").arg(pointName(f.point)));
            break;
        }
        // With --reforce the list of forces is kept for the reconnection. Otherwise forgetForces()
        // empties it, so neither a later round nor the release at the end writes to these outputs.
        if (step.event == IoLinkWatch::Event::lost && !check.forces().empty()) {
            if (reforce) {
                out.error(
                    QStringLiteral("The forces are written again when the connection is back (--reforce)"));
            } else {
                QStringList ended;
                for (const IoForce& f : check.forgetForces())
                    ended
                        << (f.confirmed
                                ? QStringLiteral("%1 (last confirmed value %2)")
                                      .arg(pointName(f.point))
                                      .arg(f.value)
                                : QStringLiteral("%1 (written value not confirmed)").arg(pointName(f.point)));
                out.error(QStringLiteral("The forces ended with the connection: %1. On link loss the coupler "
                                         "applies its link-down behaviour: %2 (keepalive %3, as last read)")
                              .arg(ended.join(QStringLiteral(", ")),
                                   couplertexts::linkDownText(coupler.linkDownBehavior),
                                   couplertexts::keepaliveText(coupler)));
            }
        }
        // Done before the poll, so the snapshot of this round is read after the values were
        // written again.
        if (step.event == IoLinkWatch::Event::reconnected && reforce && !check.forces().empty()) {
            auto again = check.forceAgain();
            const QStringList failed = co_await again;
            for (const IoForce& f : check.forces())
                if (f.confirmed)
                    out.error(QStringLiteral("%1 forced again to %2").arg(pointName(f.point)).arg(f.value));
            forceFailures << failed;
            // The failures are already noted; leaving the loop brings the run to the release of
            // what is still forced.
            if (!failed.isEmpty())
                break;
        }

        // Polled whatever the link state is, so a snapshot is also printed during a loss and
        // carries connected as false in JSON.
        auto polled = check.poll();
        const IoSnapshot snap = co_await polled;
        const bool connected = link.isUp() && coupler.isConnected;
        if (moreSnapshots) {
            // Counted only for printed snapshots. A stale read in a silent round of a hold does
            // not change the exit status.
            anyStale = anyStale || snap.anyStale();
            ++printed;
            if (json) {
                nlohmann::ordered_json doc = snapshotJson(check.points(), snap, check.forces());
                if (tags) {
                    auto& points = doc["points"];
                    // Matches the JSON points with the point list by position; the second bound
                    // guards against lists of different length.
                    for (size_t k = 0; k < points.size() && k < check.points().points.size(); ++k) {
                        // An ordered object appends new keys at its end. Building a new one puts
                        // tag in front of the copied keys.
                        nlohmann::ordered_json withTag;
                        withTag["tag"] = tags->tagOf(check.points().points[k]).toStdString();
                        for (auto it = points[k].begin(); it != points[k].end(); ++it)
                            withTag[it.key()] = it.value();
                        points[k] = withTag;
                    }
                }
                // Copied for the same reason: connected is to stand right after time, not at the
                // end of the document.
                nlohmann::ordered_json withLink;
                for (auto it = doc.begin(); it != doc.end(); ++it) {
                    withLink[it.key()] = it.value();
                    if (it.key() == "time")
                        withLink["connected"] = connected;
                }
                out.documentLine(withLink);
            } else {
                const QStringList table = snapshotTable(check, snap, tags ? &*tags : nullptr);
                // On a terminal --watch moves the cursor home and clears the screen, so the table
                // seems to stand still. In a file or pipe these codes would only be noise; there
                // an empty line separates the snapshots.
                if (watch && terminal)
                    out.raw(QStringLiteral("\x1b[H\x1b[2J"));
                else if (printed > 1)
                    out.line(QString());
                if (watch) {
                    out.line(QStringLiteral("%1  %2 snapshots/s  (Ctrl-C ends)")
                                 .arg(snap.time.toLocalTime().toString(QStringLiteral("HH:mm:ss.zzz")))
                                 .arg(rate));
                    // Clearing the screen also wiped the message printed when the link changed, so
                    // it is shown again with each table.
                    if (terminal && !linkNote.isEmpty())
                        out.line(linkNote);
                }
                for (const QString& line : table)
                    out.line(line);
            }
        }
        // The rest of the period after the work of this round: 60 ms used of 200 leave 140. A
        // round that took longer than its period continues without a pause.
        qint64 waitMs = std::max<qint64>(0, periodMs - cycle.elapsed());
        // A hold that ends sooner cuts the pause: with 50 ms left, a pause of 140 becomes 50.
        // After the last snapshot with nothing held there is no pause at all.
        if (holding && holdMs)
            waitMs = std::min<qint64>(waitMs, std::max<qint64>(0, *holdMs - held.elapsed()));
        else if (!holding && !watch && printed >= samples)
            waitMs = 0;
        if (waitMs > 0) {
            // Ends with the time or with the signal, whichever is first, so Ctrl-C does not wait
            // out the period.
            auto pause = stop.withTimeout(int(waitMs));
            co_await pause;
        }
    }

    // Forces still held without a link (a write that ended the connection, a hold that ended while
    // the coupler was away): the link gets a bounded chance to come back for their release.
    if (!check.forces().empty() && !modulesChanged && (!link.isUp() || !coupler.isConnected)) {
        QElapsedTimer trying;
        trying.start();
        // The time is checked between tries, so a try already under way may run past the limit.
        while (trying.elapsed() < releaseReconnectMs) {
            auto stepping = link.step();
            const IoLinkWatch::Step step = co_await stepping;
            if (step.event != IoLinkWatch::Event::none)
                out.error(step.text);
            if (step.event == IoLinkWatch::Event::changed) {
                modulesChanged = true;
                // The other device must not receive the release either; an empty list makes the
                // block below do nothing.
                for (const IoForce& f : check.forgetForces())
                    out.error(QStringLiteral("%1: force dropped, nothing written").arg(pointName(f.point)));
            }
            if (step.event == IoLinkWatch::Event::reconnected || modulesChanged)
                break;
            // A fresh one-shot that nobody completes, so the timeout always runs its full 100 ms.
            // The stop one-shot may be complete already, and waiting on it would then turn this
            // loop into a busy one.
            OneShot<int> never; // a pause between tries
            auto pause = never.withTimeout(100);
            co_await pause;
        }
    }

    // Release everything that is still forced, whatever ended the run.
    if (!check.forces().empty()) {
        // Also tried when the link did not come back; what could not be released is then returned
        // as failures and reported instead of being passed over.
        auto released = check.releaseAll();
        const QStringList failures = co_await released;
        // A failed release counts like a failed force, so the run ends with the refused status.
        forceFailures << failures;
        if (failures.isEmpty())
            out.line(QStringLiteral("Released all forced outputs"));
        else
            for (const IoForce& f : check.lastReleased())
                out.line(releasedLine(f));
    }
    // Removed before the run closes the connection itself, so this close cannot be counted by
    // everLost() below.
    coupler.onConnectionLost = nullptr;
    coupler.disconnect();
    if (link.everLost())
        out.error(link.isUp() ? QStringLiteral("The connection to the coupler was lost during the run")
                              : QStringLiteral("The connection to the coupler was lost and not restored"));
    if (!forceFailures.isEmpty()) {
        for (const QString& line : forceFailures)
            out.error(line);
        // A reader of the JSON lines gets the failures as one last document with ok set to false,
        // in addition to the error lines.
        if (json) {
            nlohmann::ordered_json doc;
            doc["ok"] = false;
            nlohmann::ordered_json lines = nlohmann::ordered_json::array();
            for (const QString& line : forceFailures)
                lines.push_back(line.toStdString());
            doc["error"] = lines;
            out.documentLine(doc);
        }
        // Failed forces come first in this chain, then a changed or lost coupler, then stale data.
        // Each gives the same status, but only the first adds the collected messages.
        exitCode = exitRefused;
    } else if (modulesChanged || link.everLost()) {
        exitCode = exitRefused; // the coupler was not watched for the whole run
    } else if (anyStale && !watch) {
        exitCode = exitRefused; // a snapshot with stale blocks was asked for and not fully read
    }
    co_return exitCode;
}

} // namespace tarvek::cli
