/*
 * Loads two stations into separate Tarvek objects, one after the other, and prints how they
 * differ. readSide() fills each object and throws if it cannot, so the comparison runs only on two
 * stations that were both read. The result goes out either as one JSON document or as lines in the
 * style of a diff, and the exit status tells equal, different and unreadable apart.
 */
#include "cli/DiffCommand.h"

#include "compare/StationCompare.h"
#include "compare/StationSource.h"
#include "coupler/Tarvek.h"

namespace tarvek::cli {

namespace {
// These follow diff(1), so 1 is a normal result here and not a refusal; a read failure needs 2 to
// be told from it.
constexpr int exitDifferent = 1;
constexpr int exitTrouble = 2;

// Reads one side; a side that cannot be read ends the command with status 2.
QCoro::Task<void> readSide(Tarvek& into, compare::StationSource source, CliOutput& out) {
    // Only warnings of the connect sequence are passed on (stderr); stdout is for differences.
    CliOutput* o = &out;
    // Notices of other colours are dropped here; the reason for a failed load comes back in the
    // result's error instead.
    const NoticeSink warnings = [o](const Notice& n) {
        if (n.color == NoticeColor::orange)
            o->error(n.text);
    };
    auto loading = compare::loadStation(into, source, warnings);
    const compare::LoadResult r = co_await loading;
    // runToEnd() turns this into an error line and, in JSON mode, a document with "ok" false. If A
    // fails, B is not read at all.
    if (!r.ok)
        throw CliError(exitTrouble, r.error);
}
} // namespace

QString DiffCommand::name() const {
    return QStringLiteral("diff");
}
QString DiffCommand::description() const {
    return QStringLiteral(
        "Compares two stations, each a coupler or a station file: the module in every slot, then "
        "every option as the screens name it; for two couplers also the system settings. Prints "
        "one '-' line (A) and one '+' line (B) per difference. Exit status 0 equal, 1 different, "
        "2 trouble.");
}
QString DiffCommand::synopsis() const {
    return QStringLiteral("A B");
}
void DiffCommand::addOptions(QCommandLineParser& parser) const {
    parser.addPositionalArgument(
        QStringLiteral("A"),
        QStringLiteral("HOST[:PORT] of a coupler (port 502 by default) or a station file."));
    parser.addPositionalArgument(QStringLiteral("B"), QStringLiteral("The same for the other side."));
}
int DiffCommand::minArguments() const {
    return 2;
}

QCoro::Task<int> DiffCommand::execute(const QCommandLineParser& parser, CliOutput& out) {
    const auto sourceA = compare::StationSource::fromArgument(parser.positionalArguments().at(0));
    const auto sourceB = compare::StationSource::fromArgument(parser.positionalArguments().at(1));
    Tarvek a;
    Tarvek b;
    auto readingA = readSide(a, sourceA, out);
    co_await readingA;
    auto readingB = readSide(b, sourceB, out);
    co_await readingB;

    // A station file on either side turns the comparison of system settings off; "systemCompared"
    // tells a JSON reader which case applied.
    const bool bothDevices = sourceA.kind == compare::StationSource::Kind::device &&
                             sourceB.kind == compare::StationSource::Kind::device;
    const std::vector<compare::Difference> diffs = compare::compareStations(a, b, {bothDevices});

    if (out.json()) {
        nlohmann::ordered_json list = nlohmann::ordered_json::array();
        for (const auto& d : diffs)
            list.push_back({{"path", d.path().toStdString()},
                            {"kind", compare::kindName(d.kind).toStdString()},
                            {"slot", d.slot},
                            {"option", d.option.toStdString()},
                            {"a", d.a.toStdString()},
                            {"b", d.b.toStdString()}});
        // "ok": both stations were read and compared; "equal" says whether they differ.
        out.document({{"ok", true},
                      {"equal", diffs.empty()},
                      {"a", sourceA.label().toStdString()},
                      {"b", sourceB.label().toStdString()},
                      {"systemCompared", bothDevices},
                      {"differences", list}});
        // Status 1 adds no error document, because runToEnd() sees that one has been written.
        co_return diffs.empty() ? exitOk : exitDifferent;
    }
    // Equal stations print nothing, not even the two header lines.
    if (diffs.empty())
        co_return exitOk;
    out.line(QStringLiteral("--- ") + sourceA.label());
    out.line(QStringLiteral("+++ ") + sourceB.label());
    for (const auto& d : diffs) {
        // Both values follow the same path: for a path P with 1 in A and 2 in B, the lines are
        // "-P: 1" and "+P: 2".
        out.line(QStringLiteral("-%1: %2").arg(d.path(), d.a));
        out.line(QStringLiteral("+%1: %2").arg(d.path(), d.b));
    }
    co_return exitDifferent;
}

} // namespace tarvek::cli
