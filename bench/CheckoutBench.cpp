// The checkout's two costs the technician waits for: recording a point change (the whole
// checkout file written, flushed, synced and renamed) and writing the report of a 256-point
// checkout (PDF, HTML, CSV). A coupler holds at most 128 points; 256 is a checkout of two.
//
//   checkout_bench [--points N] [--changes N] [--dir PATH]
// Goal: the report (all three files) within 1 s on a Release build.

#include "checkout/CheckoutFile.h"
#include "checkout/CheckoutReport.h"
#include "checkout/CheckoutSession.h"

#include "common/Log.h"
#include "coupler/Tarvek.h"
#include "modules/CreateSlot.h"

#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace tarvek;
using namespace tarvek::checkout;

namespace {

// A station of discrete inputs, outputs and analog inputs, and a checkout of `points` points over
// it, each with the observations a day's checkout leaves.
Checkout makeCheckout(int points) {
    // The station has to be complete before anything is derived from it: all eight slots are added
    // first, then the descriptors and the Modbus table are refreshed, and only then is the point
    // list built from the slots.
    Tarvek coupler;
    for (const char* code : {"TK-102", "TK-102", "TK-207", "TK-207", "TK-403", "TK-403", "TK-503", "TK-301"})
        coupler.addSlot(CreateSlot::createSlotByCode(QString::fromLatin1(code)));
    coupler.updateStatusBitDescriptors();
    coupler.updateMbSlotsDescriptors();
    coupler.generateTarvekModbusTable();
    const iocheck::IoPointList list = iocheck::buildIoPointList(coupler.slots);
    IoList tags;
    // Each point gets one tag carrying its own slot and channel. The number comes from the list
    // size before the push, padded to three digits, so the first entry is P-001.
    for (const iocheck::IoPoint& p : list.points)
        tags.entries.push_back({QStringLiteral("P-%1").arg(tags.entries.size() + 1, 3, 10, QLatin1Char('0')),
                                QStringLiteral("Point %1 of slot %2").arg(p.channel).arg(p.slot), p.slot,
                                p.channel, p.isOutput(), std::nullopt, std::nullopt, QString(),
                                NormalState::none, 0});
    Checkout c = newCheckout(coupler, tags);
    c.person = QStringLiteral("Bench");
    c.plant = QStringLiteral("Bench plant");
    // The station's own points serve as templates. They are copied out first because the list is
    // cleared and refilled to the requested length, which may be longer or shorter. The station
    // must yield at least one point, since the template count is the divisor in the loop.
    const std::vector<CheckoutPoint> base = c.points;
    c.points.clear();
    const QDateTime t0 = QDateTime::currentDateTimeUtc();
    for (int i = 0; i < points; ++i) {
        // Wraps round the templates: with B of them, point B reuses the slot and channel of point
        // 0 under a new tag.
        CheckoutPoint p = base[size_t(i) % base.size()];
        p.entry.tag = QStringLiteral("TAG-%1").arg(i + 1, 3, 10, QLatin1Char('0'));
        // Points start 20 s apart and each takes 5 s, so point 3 starts at 60 s and is decided at
        // 65 s. The last of 256 starts 5100 s after t0.
        const QDateTime t = t0.addSecs(i * 20);
        p.observations = {
            {t, QStringLiteral("seen"), QStringLiteral("off")},
            {t.addSecs(5), QStringLiteral("seen"), QStringLiteral("on")},
            {t.addSecs(5), QStringLiteral("passed"), QStringLiteral("automatic: both states seen")}};
        // Every 17th point fails, beginning with the first: among 256 points that is 0, 17, ...
        // 255, or 16 failures, each with a note for the reports to carry.
        p.state = i % 17 == 0 ? PointState::failed : PointState::passed;
        p.who = c.person;
        p.when = t.addSecs(5);
        if (p.state == PointState::failed)
            p.note = QStringLiteral("wire swapped with the next channel");
        c.points.push_back(p);
    }
    return c;
}

// Works from nanoseconds so that fractions of a millisecond survive; QElapsedTimer::elapsed()
// would return whole milliseconds.
double msSince(const QElapsedTimer& t) {
    return double(t.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char** argv) {
    // Has to precede the application object, which picks its platform plugin while being
    // constructed. A platform already set in the environment wins; otherwise the benchmark runs
    // without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Console lines and info logging are dropped so that printing them does not count towards the
    // measured times.
    setConsoleSink([](const QString&) {});
    QLoggingCategory::setFilterRules(QStringLiteral("tarvek.info=false"));
    QCommandLineParser parser;
    parser.addHelpOption();
    parser.addOption({QStringLiteral("points"), QStringLiteral("Points of the checkout (default 256)."),
                      QStringLiteral("N"), QStringLiteral("256")});
    parser.addOption({QStringLiteral("changes"), QStringLiteral("Point changes recorded (default 50)."),
                      QStringLiteral("N"), QStringLiteral("50")});
    parser.addOption({QStringLiteral("dir"),
                      QStringLiteral("Folder for the files (default: a temporary one)."),
                      QStringLiteral("PATH")});
    parser.process(app);
    // toInt() gives 0 for text that is not a number, so zero, negative and unreadable values all
    // become 1. For the changes, this also keeps the list of times from being empty when the
    // median and the worst are taken.
    const int points = std::max(1, parser.value(QStringLiteral("points")).toInt());
    const int changes = std::max(1, parser.value(QStringLiteral("changes")).toInt());
    // Deletes its folder at the end of main, so the files can be looked at afterwards only when
    // --dir is given.
    QTemporaryDir temporary;
    const QString dir =
        parser.isSet(QStringLiteral("dir")) ? parser.value(QStringLiteral("dir")) : temporary.path();

    const Checkout checkout = makeCheckout(points);
    // Opened outside the timed loop, so the cost of starting a session is not part of the figures
    // for a change.
    CheckoutSession session = CheckoutSession::start(dir + QStringLiteral("/bench.checkout"), checkout);
    std::vector<double> record;
    for (int i = 0; i < changes; ++i) {
        QElapsedTimer t;
        t.start();
        // Walks through the points and starts over when changes outnumber them. The numbered note
        // makes every call's text different, even when a later lap sets a point to the state it
        // already has.
        const SessionResult r = session.mark(i % points, i % 2 ? PointState::passed : PointState::skipped,
                                             QStringLiteral("change %1").arg(i));
        record.push_back(msSince(t));
        // A failed write ends the run, because its time would not be that of a recorded change.
        if (r.saveError) {
            std::fprintf(stderr, "not written: %s\n", qPrintable(*r.saveError));
            return 1;
        }
    }
    // Sorting puts the median in the middle and the worst last. With 50 changes, index 25 is used,
    // the 26th smallest time.
    std::sort(record.begin(), record.end());
    std::printf("checkout of %d points, file %lld bytes\n", points,
                static_cast<long long>(QFileInfo(session.path()).size()));
    std::printf("record a point change (written and synced): median %.2f ms, worst %.2f ms (%d changes)\n",
                record[record.size() / 2], record.back(), changes);

    // The three writers share one signature, so a single loop can time them. A returned string is
    // the error text; an empty optional means success.
    const struct {
        const char* name;
        const char* file;
        std::optional<QString> (*write)(const Checkout&, const QString&);
    } reports[] = {{"PDF", "report.pdf", writeReportPdf},
                   {"HTML", "report.html", writeReportHtml},
                   {"CSV", "report.csv", writeReportCsv}};
    double total = 0;
    for (const auto& r : reports) {
        QElapsedTimer t;
        t.start();
        // Reports the session's checkout, so the changes marked above are included.
        if (const auto error = r.write(session.checkout(), dir + QLatin1Char('/') + QLatin1String(r.file))) {
            std::fprintf(stderr, "%s\n", qPrintable(*error));
            return 1;
        }
        const double ms = msSince(t);
        total += ms;
        std::printf("report %-4s %8.1f ms\n", r.name, ms);
    }
    std::printf("report, all three files: %.1f ms (goal: at most 1000 ms on a Release build)\n", total);
    return 0;
}
