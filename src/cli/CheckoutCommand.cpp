/*
 * Runs a coupler's input checkout from the command line. The options are checked first, so a usage
 * error or an unreadable checkout file ends the command before it connects. A session is then
 * started or resumed, and a loop follows the link, polls a snapshot, feeds it to the session and
 * prints the resulting events, until a stop signal, changed modules or, if asked for, the last
 * open input. The session holds the checkout, so progress and the final exit status are read from
 * it. Save errors don't stop the loop; they are remembered and the write is tried once more at the
 * end.
 */
#include "cli/CheckoutCommand.h"

#include "checkout/CheckoutFile.h"
#include "checkout/CheckoutSession.h"
#include "common/OneShot.h"
#include "common/StopSignals.h"
#include "coupler/Tarvek.h"
#include "iocheck/IoCheck.h"
#include "iocheck/IoLinkWatch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace tarvek::cli {

using namespace tarvek::checkout;
using namespace tarvek::iocheck;

namespace {
// Each name serves both to declare its option in addOptions and to look it up in execute, so a
// renamed option stays consistent.
const QString optTags = QStringLiteral("tags");
const QString optOut = QStringLiteral("out");
const QString optWho = QStringLiteral("who");
const QString optPlant = QStringLiteral("plant");
const QString optProject = QStringLiteral("project");
const QString optStation = QStringLiteral("station");
const QString optUntilComplete = QStringLiteral("until-complete");
const QString optRate = QStringLiteral("rate");
const QString optHold = QStringLiteral("hold");

// Input points still unchecked (outputs are answered in the window).
int openInputs(const Checkout& c) {
    // Only the unchecked state counts as open: an input that failed or was skipped no longer holds
    // up --until-complete. A checkout without inputs gives 0.
    return int(std::count_if(c.points.begin(), c.points.end(), [](const CheckoutPoint& p) {
        return !p.isOutput() && p.state == PointState::unchecked;
    }));
}

// The ordered JSON type keeps the keys in the order written here. The same object goes into the
// start, event and end lines, so a change of keys affects all three.
nlohmann::ordered_json progressJson(const Progress& p) {
    return {{"total", p.total},
            {"passed", p.passed},
            {"failed", p.failed},
            {"skipped", p.skipped},
            {"unchecked", p.unchecked()}};
}
} // namespace

QString CheckoutCommand::name() const {
    return QStringLiteral("checkout");
}
QString CheckoutCommand::description() const {
    return QStringLiteral(
        "Runs the automatic checkout of a coupler's inputs: a discrete input passes once seen in both "
        "states, an "
        "analog input once inside its low-high range for 2 s (or moved by more than 10 % without one); a set "
        "status bit blocks the pass. Every change is written to the checkout file at once; an existing file "
        "is "
        "resumed. Ends on Ctrl-C or, with --until-complete, when no input is left unchecked. Outputs are "
        "answered in the window.");
}
QString CheckoutCommand::synopsis() const {
    return QStringLiteral(
        "HOST[:PORT] --out CHECKOUT [--tags FILE] [--who NAME] [--plant NAME] [--project NAME] "
        "[--station FILE] [--until-complete] [--rate N] [--json]");
}
void CheckoutCommand::addOptions(QCommandLineParser& parser) const {
    parser.addPositionalArgument(QStringLiteral("HOST[:PORT]"), QStringLiteral("The coupler's address."));
    parser.addOption({optOut,
                      QStringLiteral("The checkout file: made when it does not exist, resumed when it does "
                                     "(refused when the coupler's modules differ from its station)."),
                      QStringLiteral("CHECKOUT")});
    parser.addOption(
        {optTags,
         QStringLiteral("The I/O list (CSV: tag, description, slot, channel, and optional direction, "
                        "low, high, unit, normal); needed for a new checkout."),
         QStringLiteral("FILE")});
    parser.addOption(
        {optWho,
         QStringLiteral("The name recorded for the checkout's passes (default: the login name, or the "
                        "name already in the file)."),
         QStringLiteral("NAME")});
    parser.addOption(
        {optPlant, QStringLiteral("The plant's name, printed on the report."), QStringLiteral("NAME")});
    parser.addOption(
        {optProject, QStringLiteral("The project's name, printed on the report."), QStringLiteral("NAME")});
    parser.addOption(
        {optStation,
         QStringLiteral("The station file the coupler was configured from: its SHA-256 is recorded "
                        "in a new checkout."),
         QStringLiteral("FILE")});
    // Declared without a value name, which makes it a plain switch; the other options take a
    // value.
    parser.addOption({optUntilComplete, QStringLiteral("Ends when every input point is checked.")});
    parser.addOption(
        {optRate, QStringLiteral("Snapshots per second (1-50, default 5)."), QStringLiteral("N")});
    parser.addOption({optHold,
                      QStringLiteral("Seconds an analog value must stay inside its range (default 2)."),
                      QStringLiteral("SECONDS")});
}
int CheckoutCommand::minArguments() const {
    return 1;
}

QCoro::Task<int> CheckoutCommand::execute(const QCommandLineParser& parser, CliOutput& out) {
    if (!parser.isSet(optOut))
        throw usageError(QStringLiteral("--out CHECKOUT is needed: the file the checkout is recorded in"));
    const QString path = parser.value(optOut);
    // Decided once, before connecting: the file's existence picks between resume and start
    // everywhere below.
    const bool resuming = QFileInfo::exists(path);
    if (!resuming && !parser.isSet(optTags))
        throw usageError(
            QStringLiteral("%1 does not exist: a new checkout needs its I/O list (--tags FILE)").arg(path));
    // Text that is no whole number, or one outside 1 to 50, ends the command with exit status 2.
    // The lower bound also keeps the period division further down from dividing by zero.
    int rate = IoCheck::defaultRatePerSecond;
    if (parser.isSet(optRate)) {
        bool ok = false;
        rate = parser.value(optRate).toInt(&ok);
        if (!ok || rate < 1 || rate > 50)
            throw usageError(
                QStringLiteral("--rate: '%1' is not a number from 1 to 50").arg(parser.value(optRate)));
    }
    int holdMs = CheckoutRules::defaultInRangeHoldMs;
    if (parser.isSet(optHold)) {
        bool ok = false;
        const double seconds = parser.value(optHold).toDouble(&ok);
        if (!ok || seconds < 0 || seconds > 3600)
            throw usageError(
                QStringLiteral("--hold: '%1' is not a number of seconds").arg(parser.value(optHold)));
        // Fractions are allowed: 2.5 becomes 2500 ms. The upper bound of 3600 s gives 3,600,000
        // ms, well within an int.
        holdMs = int(seconds * 1000);
    }
    std::optional<QByteArray> stationBytes;
    if (parser.isSet(optStation)) {
        // Read before anything is sent; checked against the coupler's modules once they are read.
        QFile file(parser.value(optStation));
        if (!file.open(QIODevice::ReadOnly))
            throw refused(QStringLiteral("Cannot read %1: %2").arg(file.fileName(), file.errorString()));
    }
    // Before anything is sent: a resumed file must be readable.
    if (resuming) {
        // The result is dropped on purpose: this call only finds out whether the file can be read,
        // and CheckoutSession::resume gets the path again once the coupler is connected.
        try {
            readCheckoutFile(path);
        } catch (const CheckoutFileError& e) {
            throw refused(e.message());
        }
    }
    // Only a notice; the run goes on with the list stored in the checkout.
    if (resuming && parser.isSet(optTags))
        out.error(
            QStringLiteral("%1 exists: it is resumed with its own I/O list (--tags is not read)").arg(path));
    const bool json = out.json();
    // at(0) relies on the one positional argument that minArguments asks for.
    const DeviceAddress address = parseDeviceAddress(parser.positionalArguments().at(0));

    Tarvek coupler;
    auto connecting = connectAndRead(coupler, address, out);
    co_await connecting;
    IoCheck check(coupler);
    // The limit depends on both the chosen rate and the request timeout, so it has to be set after
    // the rate is parsed and before the first poll.
    check.lateLimitMs = IoCheck::lateLimitFor(rate, toolSettings().requestTimeoutMs);

    // Optional because the session is built in one of two ways inside the try block but is used
    // long after it.
    std::optional<CheckoutSession> session;
    try {
        if (resuming) {
            session.emplace(CheckoutSession::resume(path, coupler));
        } else {
            // The station file must hold the coupler's modules: the checkout records it as its own.
            if (parser.isSet(optStation))
                stationBytes = readStationFileFor(parser.value(optStation), coupler);
            // The list is checked against the points of the connected coupler, which is why it
            // can't be read earlier with the other options. A refused list arrives in the catch
            // below as a TarvekException.
            const IoList list = readIoListFile(parser.value(optTags), check.points());
            session.emplace(CheckoutSession::start(
                path,
                newCheckout(coupler, list, stationBytes,
                            stationBytes ? QFileInfo(parser.value(optStation)).fileName() : QString())));
        }
    } catch (const TarvekException& e) {
        // The connection is closed before the error is passed on as a CliError with exit status 1.
        coupler.disconnect();
        throw refused(e.message());
    }
    // Set on every run, from --hold or the default, for resumed checkouts too.
    session->rules().inRangeHoldMs = holdMs;
    std::optional<QString> saveError;
    // Reports changes of the save state, not every failed write: the same error on ten polls in a
    // row is printed once, a different error text is printed again, and the first success after an
    // error is announced. Every result that may have written the file must pass through here,
    // since the end of the command relies on saveError being current.
    const auto saved = [&](const SessionResult& r) {
        if (r.saveError && r.saveError != saveError)
            out.error(QStringLiteral(
                          "The checkout file was not written (the changes are kept and written again): ") +
                      *r.saveError);
        else if (!r.saveError && saveError)
            out.error(QStringLiteral("The checkout file is written again"));
        saveError = r.saveError;
    };
    QString who = parser.value(optWho);
    // The order is --who, then the name already in the checkout, then the USER variable, then
    // "unknown". The session is only touched when the name really differs.
    if (who.isEmpty() && session->checkout().person.isEmpty())
        who = qEnvironmentVariable("USER", QStringLiteral("unknown"));
    if (!who.isEmpty() && who != session->checkout().person)
        saved(session->setPerson(who));
    // setNames takes both names at once, so the one not given is filled with its current value;
    // otherwise setting the plant alone would wipe the project.
    if (parser.isSet(optPlant) || parser.isSet(optProject))
        saved(session->setNames(parser.isSet(optPlant) ? parser.value(optPlant) : session->checkout().plant,
                                parser.isSet(optProject) ? parser.value(optProject)
                                                         : session->checkout().project));

    const auto progressLine = [&] { return session->checkout().progress().text(); };
    if (json) {
        out.documentLine({{"event", resuming ? "resumed" : "started"},
                          {"file", path.toStdString()},
                          {"progress", progressJson(session->checkout().progress())}});
    } else {
        out.line(
            QStringLiteral("%1 %2: %3")
                .arg(resuming ? QStringLiteral("Resumed") : QStringLiteral("Started"), path, progressLine()));
    }

    IoLinkWatch link(coupler);
    coupler.onConnectionLost = [link](const QString& why) mutable { link.connectionLost(why); };
    OneShot<int> stop;
    StopSignals stopSignals;
    QObject::connect(&stopSignals, &StopSignals::signalled,
                     [stop](int number) mutable { stop.complete(number); });

    // On a terminal the progress is one line redrawn in place: a carriage return and an
    // erase-to-end-of-line go before each new text. Piped or JSON output must stay free of these
    // control characters.
    const bool terminal = !json && CliOutput::stdoutIsTerminal();
    const bool untilComplete = parser.isSet(optUntilComplete);
    // Whole milliseconds: rate 5 gives 200, rate 3 gives 333, and the limits 1 and 50 give 1000
    // and 20.
    const int periodMs = 1000 / rate;
    bool modulesChanged = false;
    while (!stop.isDone()) {
        // Tested before the first poll, so a resumed checkout with no open input ends at once.
        if (untilComplete && openInputs(session->checkout()) == 0)
            break;
        QElapsedTimer cycle;
        cycle.start();
        auto stepping = link.step();
        const IoLinkWatch::Step step = co_await stepping;
        if (step.event != IoLinkWatch::Event::none) {
            if (json)
                out.documentLine({{"event", step.event == IoLinkWatch::Event::lost          ? "lost"
                                            : step.event == IoLinkWatch::Event::reconnected ? "reconnected"
                                                                                            : "changed"},
                                  {"text", step.text.toStdString()}});
            else
                out.error((terminal ? QStringLiteral("\r\x1b[K") : QString()) + step.text);
        }
        // The checkout belongs to the modules it was made for, so different ones end the loop
        // before another snapshot is fed in. The flag later makes the exit status 1.
        if (step.event == IoLinkWatch::Event::changed) {
            modulesChanged = true;
            break;
        }
        // Tracking starts afresh, so that nothing followed before the gap is carried across it.
        if (step.event == IoLinkWatch::Event::reconnected)
            session->rules().resetTracking();
        // While the link is down no snapshot is taken, but the loop keeps its pace and calls
        // link.step again in the next cycle.
        if (link.isUp() && coupler.isConnected) {
            auto polled = check.poll();
            const IoSnapshot snap = co_await polled;
            const SessionResult r = session->feed(check.points(), snap);
            saved(r);
            for (const CheckoutEvent& e : r.events) {
                // The event carries an index into the session's points. The feed is already
                // finished here, so several events of one snapshot show the same state of
                // progress.
                const CheckoutPoint& p = session->checkout().points[size_t(e.point)];
                if (json) {
                    // JSON readers get every event, while the text output below is limited to
                    // passed and flagged ones.
                    out.documentLine({{"event", eventKindName(e.kind).toStdString()},
                                      {"tag", p.entry.tag.toStdString()},
                                      {"state", stateName(p.state).toStdString()},
                                      {"text", e.text.toStdString()},
                                      {"saved", !r.saveError.has_value()},
                                      {"progress", progressJson(session->checkout().progress())}});
                } else if (e.kind == CheckoutEvent::Kind::passed || e.kind == CheckoutEvent::Kind::flagged) {
                    out.line((terminal ? QStringLiteral("\r\x1b[K") : QString()) + e.text);
                }
            }
            // Written without a line end, so that the next output can erase it.
            if (terminal)
                out.raw(QStringLiteral("\r\x1b[K") + progressLine());
        }
        // The time spent on the link and the poll is taken off the period: at 200 ms, a cycle of
        // 50 ms waits 150 more, and one of 260 ms starts the next without a pause.
        const qint64 waitMs = std::max<qint64>(0, periodMs - cycle.elapsed());
        if (waitMs > 0) {
            // Waiting on stop instead of a plain timer lets a signal cut the pause short.
            auto pause = stop.withTimeout(int(waitMs));
            co_await pause;
        }
    }
    // Must be taken before the disconnect below, which would otherwise make every run look
    // unconnected.
    const bool connectedAtEnd = link.isUp() && coupler.isConnected && !modulesChanged;
    // The handler is removed first, so this deliberate disconnect can't be taken for a lost
    // connection.
    coupler.onConnectionLost = nullptr;
    coupler.disconnect();
    if (terminal)
        out.raw(QStringLiteral("\r\x1b[K"));
    // Last chance to store changes that were only kept in memory. When it succeeds saveError
    // becomes empty, and the earlier failure no longer affects the exit status.
    if (saveError) {
        saveError = session->save();
        if (saveError)
            out.error(QStringLiteral("The checkout file was not written: ") + *saveError);
    }
    const Progress progress = session->checkout().progress();
    // "complete" looks at inputs alone, so it can be true while outputs are still unchecked in the
    // progress.
    if (json)
        out.documentLine({{"event", "ended"},
                          {"saved", !saveError.has_value()},
                          {"connected", connectedAtEnd},
                          {"complete", openInputs(session->checkout()) == 0},
                          {"progress", progressJson(progress)}});
    else
        out.line(progress.text());
    if (saveError || modulesChanged)
        co_return exitRefused;
    // Without --until-complete, a stop signal is the normal way to end, and open inputs still give
    // exit status 0.
    if (untilComplete && openInputs(session->checkout()) > 0)
        co_return exitRefused; // ended by Ctrl-C before it was complete
    co_return exitOk;
}

} // namespace tarvek::cli
