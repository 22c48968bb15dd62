// The checkout without a device: I/O lists taken whole or refused with their line numbers,
// checkout files read back or refused (cut, hand-edited, newer), a full disk while recording,
// the rules fed with made-up snapshots, resuming on other modules, and the report's files.

#include "checkout/CheckoutFile.h"
#include "checkout/CheckoutReport.h"
#include "checkout/CheckoutSession.h"

#include "FileSizeLimit.h"
#include "coupler/Tarvek.h"
#include "modules/CreateSlot.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>

#include <sys/resource.h>

using namespace tarvek;
using namespace tarvek::checkout;
using iocheck::IoPointType;

namespace {

// A mixed station: 16 discrete inputs, 8 discrete outputs, a discrete combo, 8 analog inputs,
// two temperature modules, analog outputs and an analog combo.
const QStringList kStation = {"TK-102", "TK-206", "TK-301", "TK-403", "TK-410", "TK-409", "TK-503", "TK-601"};

// Fills a coupler as if it had been read from a device. Existing slots are dropped first, so it
// can be given any list of codes, and the descriptors and the register table are made only after
// the loop, when all slots are in place.
void build(Tarvek& coupler, const QStringList& codes = kStation) {
    coupler.slots.clear();
    for (const QString& code : codes)
        coupler.addSlot(CreateSlot::createSlotByCode(code));
    coupler.updateStatusBitDescriptors();
    coupler.updateMbSlotsDescriptors();
    coupler.generateTarvekModbusTable();
    coupler.alias = QStringLiteral("PUMPHOUSE-1");
    coupler.ip = QStringLiteral("127.0.0.1");
    coupler.mac = QStringLiteral("02:00:00:00:00:01");
}

// The order of the rows fixes the point indexes that tests use directly: LS-101 is 0, LS-102 is 1,
// XV-201 is 2. The rows differ on purpose for the rules: LS-101 has a normal state and LS-102
// none, PT-401 has a range and FT-402 none.
const QByteArray kList = "tag,description,slot,channel,direction,low,high,unit,normal\n"
                         "LS-101,Tank high level,1,1,,,,,open\n"
                         "LS-102,Tank low level,1,2,,,,,\n"
                         "XV-201,Inlet valve,2,1,,,,,\n"
                         "PT-401,Inlet pressure,4,1,,1000,2000,raw,\n"
                         "FT-402,Flow,4,2,,,,,\n"
                         "TT-501,Bearing temperature,5,1,,10,40,°C,\n"
                         "XV-301,Combo output,3,1,output,,,,\n";

// An unreadable file gives this text instead of empty bytes, so it cannot be mistaken for the
// empty file that one of the damage cases writes.
QByteArray readFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(cannot be read)");
}

// The flush is part of the result because a write may only reach the buffer; an error on the way
// to the file would otherwise go unnoticed.
bool writeFile(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && f.flush();
}

// A snapshot of the list with every value fresh: discrete points off, registers 0, status clear;
// change() sets what the case needs.
struct Snapshots {
    // Values and status bits of a snapshot are matched to this list by position: values[k] belongs
    // to points[k] and status[b] to status[b].
    iocheck::IoPointList list;
    // A fixed start time makes the durations in the rule cases exact and independent of the clock.
    QDateTime start = QDateTime(QDate(2026, 3, 2), QTime(8, 0), Qt::UTC);

    // Builds the snapshot taken ms milliseconds after start. The change runs last, on a complete
    // snapshot, so it can override any default; an empty change leaves them as they are.
    iocheck::IoSnapshot at(int ms, const std::function<void(iocheck::IoSnapshot&)>& change = {}) const {
        iocheck::IoSnapshot s;
        s.time = start.addMSecs(ms);
        for (const iocheck::IoPoint& p : list.points) {
            iocheck::IoPointValue v;
            v.stale = false;
            v.time = s.time;
            // Only the member that fits the point's type is filled: on for bit types, number for
            // the others.
            if (iocheck::isBitType(p.type))
                v.on = false;
            else
                v.number = 0;
            s.values.push_back(v);
        }
        for (size_t b = 0; b < list.status.size(); ++b)
            s.status.push_back({false, false, QString()});
        if (change)
            change(s);
        return s;
    }
    // Slot 3 has a channel 1 on both its input and its output side, so output is needed to tell
    // them apart. A point that is not found fails the test but still returns 0, a usable position,
    // so the case runs on.
    size_t index(int slot, int channel, bool output = false) const {
        for (size_t k = 0; k < list.points.size(); ++k)
            if (list.points[k].slot == slot && list.points[k].channel == channel &&
                list.points[k].isOutput() == output)
                return k;
        ADD_FAILURE() << "no point " << slot << "." << channel;
        return 0;
    }
    // Looks a bit up by slot and exact name; as in index, an unknown one fails the test and
    // returns 0.
    size_t statusBit(int slot, const QString& name) const {
        for (size_t b = 0; b < list.status.size(); ++b)
            if (list.status[b].slot == slot && list.status[b].name == name)
                return b;
        ADD_FAILURE() << "no status bit " << name.toStdString();
        return 0;
    }
};

using testsupport::FileSizeLimit;

// Each test makes its own fixture, so the coupler, the list and the temporary directory are not
// shared between tests. The constructor's order matters: the points come from the built slots, and
// the list is parsed against those points.
struct Fixture {
    Tarvek coupler;
    Snapshots snaps;
    IoList list;
    QTemporaryDir dir;
    Fixture() {
        build(coupler);
        snaps.list = iocheck::buildIoPointList(coupler.slots);
        list = parseIoList(kList, snaps.list);
    }
    QString path(const char* name = "day1.checkout") const { return dir.filePath(QString::fromLatin1(name)); }
    // Every call makes a separate checkout with no answers in it, so a case can change its copy
    // freely.
    Checkout fresh() const {
        Checkout c =
            newCheckout(coupler, list, QByteArray("station file bytes"), QStringLiteral("pumphouse.tarvek"));
        // This person is entered as who on automatic passes and on answers given with an empty
        // name.
        c.person = QStringLiteral("R. Okafor");
        return c;
    }
};

} // namespace

// Parses one awkward but valid text and checks the values field by field, then sends the fixture's
// list through CSV and back.
TEST(IoListImport, ReadsWhatSpreadsheetsWrite) {
    Fixture f;
    // Semicolons, headers in any case and order, quoted fields, a byte-order mark, CRLF, a
    // decimal comma, a blank line, a row of separators only.
    const QByteArray text = "\xEF\xBB\xBF"
                            "Channel;SLOT;Tag;Description;LOW;High;Unit\r\n"
                            "1;4;PT-401;\"Pressure; inlet \"\"A\"\"\";1,5;2,5;bar\r\n"
                            "\r\n"
                            "2;1;LS-102;Level;;;\r\n"
                            ";;;;;;\r\n";
    const IoList list = parseIoList(text, f.snaps.list);
    ASSERT_EQ(list.entries.size(), 2u);
    EXPECT_EQ(list.entries[0].tag, QStringLiteral("PT-401"));
    EXPECT_EQ(list.entries[0].description, QStringLiteral("Pressure; inlet \"A\""));
    // With semicolons between the fields, a comma inside a number is its decimal mark, so "1,5" is
    // 1.5.
    EXPECT_EQ(list.entries[0].low, 1.5);
    EXPECT_EQ(list.entries[0].high, 2.5);
    EXPECT_EQ(list.entries[0].line, 2);
    EXPECT_EQ(list.entries[1].line, 4);
    EXPECT_EQ(list.tagOf(f.snaps.list.points[f.snaps.index(1, 2)]), QStringLiteral("LS-102"));
    // What ioListCsv writes reads back the same.
    IoList again = parseIoList(ioListCsv(f.list).toUtf8(), f.snaps.list);
    // The line is a position in the text, not part of what the round trip must keep, so it is made
    // equal before the entries are compared.
    for (size_t i = 0; i < again.entries.size(); ++i)
        again.entries[i].line = f.list.entries[i].line;
    EXPECT_EQ(again.entries, f.list.entries);
}

TEST(IoListImport, RefusesEveryBadRowWithItsLineAndImportsNothing) {
    Fixture f;
    // This short header has no direction column, which is what makes the combo case ambiguous;
    // cases about range or normal bring their own header.
    const QByteArray header = "tag,description,slot,channel\n";
    const struct {
        const char* name;
        QByteArray text;
        QStringList problems;
    } cases[] = {
        {"slot not in the station", header + "A,x,1,1\nB,x,9,1\n", {"Line 3: slot 9 is not in the station"}},
        {"channel the slot lacks", header + "A,x,1,17\n", {"Line 2: slot 1 has no channel 17"}},
        {"duplicate tag",
         header + "A,x,1,1\nB,x,1,2\nA,y,1,3\n",
         {"Line 4: tag \"A\" is already used on line 2"}},
        {"duplicate point",
         header + "A,x,1,1\nB,x,1,1\n",
         {"Line 3: slot 1 input channel 1 is already tagged on line 2"}},
        {"combo channel without direction",
         header + "A,x,3,1\n",
         {"Line 2: slot 3 channel 1 is an input and an output: say which in a \"direction\" column (input or "
          "output)"}},
        {"several at once",
         header + "A,x,0,1\n,x,1,2\nC,x,one,1\n",
         {"Line 2: slot 0 is not in the station", "Line 3: no tag", "Line 4: slot \"one\" is not a number"}},
        {"a required column missing", "tag,slot,channel\nA,1,1\n", {"Line 1: no column \"description\""}},
        {"an unknown column",
         "tag,description,slot,channel,colour\nA,x,1,1,red\n",
         {"Line 1: unknown column \"colour\" (known: tag, description, slot, channel, direction, low, high, "
          "unit, "
          "normal)"}},
        {"bad range",
         "tag,description,slot,channel,low,high\nA,x,4,1,5,\nB,x,4,2,9,3\nC,x,4,3,a,4\n",
         {"Line 2: low and high go together", "Line 3: low 9 is above high 3",
          "Line 4: low \"a\" is not a number"}},
        {"normal on an analog input",
         "tag,description,slot,channel,normal\nA,x,4,1,open\nB,x,1,1,shut\n",
         {"Line 2: normal is for discrete inputs; slot 4 channel 1 is not one",
          "Line 3: normal \"shut\" is not open or closed"}},
        {"an unclosed quote", header + "A,\"x,1,1\n", {"Line 2: a quoted field is not closed"}},
        {"only a header", header, {"The file names no points (only the header row)"}},
        {"not UTF-8", header + "A,\xFF\xFE,1,1\n", {"The file is not UTF-8 text"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            // A refusal is an exception, so the caller gets no list at all, even when only one row
            // is bad. Reaching the next line means the text was accepted.
            parseIoList(c.text, f.snaps.list);
            ADD_FAILURE() << "accepted";
        } catch (const IoListRefusal& refusal) {
            // Comparing the joined text catches a missing, an extra and a reordered message alike,
            // and a mismatch prints readable strings.
            EXPECT_EQ(refusal.problems().join(QLatin1Char('\n')).toStdString(),
                      c.problems.join(QLatin1Char('\n')).toStdString());
        }
    }
}

// Checks the round trip of a checkout with answers and observations, then writes altered copies of
// the good bytes and expects each to be refused with its own message.
TEST(CheckoutFile, ReadsBackWhatItWroteAndRefusesDamagedOrNewerFiles) {
    Fixture f;
    Checkout c = f.fresh();
    CheckoutRules rules;
    // This gives point 0 the state "failed", which the "unknown state" case below looks for in the
    // file and replaces.
    rules.mark(c, 0, PointState::failed, QStringLiteral("wire 14 loose"), QString(), f.snaps.start);
    // Feeding one snapshot adds observations, so the round trip covers them too.
    rules.feed(c, f.snaps.list, f.snaps.at(0));
    const QString path = f.path();
    ASSERT_EQ(writeCheckoutFile(path, c), std::nullopt);
    EXPECT_EQ(readCheckoutFile(path), c);
    // The checkout keeps a hash of the station file's bytes; these are the bytes that fresh passes
    // in.
    EXPECT_EQ(c.stationSha256, sha256Hex("station file bytes"));

    const QByteArray good = readFile(path);
    // Replaces only the first occurrence, so editing "slot" hits points[0]. Text that is not found
    // is reported as a failure, so a changed file layout cannot leave a case testing undamaged
    // bytes.
    const auto edited = [&good](const std::string& from, const std::string& to) {
        std::string s = good.toStdString();
        const size_t at = s.find(from);
        EXPECT_NE(at, std::string::npos) << from;
        return QByteArray::fromStdString(s.replace(at, from.size(), to));
    };
    // The message is only the part that must appear somewhere after the path. Point indexes in it
    // count from 0, so the tag made double on the second row is reported at points[1]. "[]" is
    // valid JSON of the wrong shape and is therefore called "not a checkout file" rather than
    // damaged.
    const struct {
        const char* name;
        QByteArray bytes;
        const char* message;
    } cases[] = {
        {"cut in half", good.left(good.size() / 2), "is damaged: it ends in the middle (cut short?)"},
        {"last byte missing", good.left(good.size() - 2), "is damaged: it ends in the middle (cut short?)"},
        {"empty", QByteArray(), "is damaged: it ends in the middle (cut short?)"},
        {"not JSON", "hello " + good, "is damaged: not valid JSON at byte 1"},
        {"a station file", "[]", "is not a checkout file"},
        {"newer format", edited("\"version\": 1", "\"version\": 2"),
         "was written by a newer version of TARVEK Configurator (checkout file format 2; this program reads "
         "format "
         "1)"},
        {"unknown state", edited("\"state\": \"failed\"", "\"state\": \"done\""),
         "is damaged: points[0].state: \"done\" is not unchecked, passed, failed or skipped"},
        {"slot as text", edited("\"slot\": 1", "\"slot\": \"1\""),
         "is damaged: points[0].slot: not a whole number"},
        {"points missing", edited("\"points\"", "\"pointz\""), "is damaged: points: missing"},
        {"a time that is none", edited("\"created\": \"", "\"created\": \"x"), "is damaged: created: \""},
        {"a tag twice", edited("\"tag\": \"LS-102\"", "\"tag\": \"LS-101\""),
         "is damaged: points[1].tag: \"LS-101\" appears twice"},
        {"output type on an input", edited("\"type\": \"discreteInput\"", "\"type\": \"coil\""),
         "is damaged: points[0].type: \"coil\" is not an input type"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The altered bytes go to a file of their own, overwritten by each case, so the good file
        // stays as it was.
        const QString bad = f.path("bad.checkout");
        ASSERT_TRUE(writeFile(bad, k.bytes));
        try {
            readCheckoutFile(bad);
            ADD_FAILURE() << "accepted";
        } catch (const CheckoutFileError& e) {
            const QString text = e.message();
            // The message has to begin with the full path, so that the user can tell which file
            // was refused.
            EXPECT_TRUE(text.startsWith(bad)) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(k.message))) << text.toStdString();
        }
        // Nothing about a refused file is written back.
        EXPECT_EQ(readFile(bad), k.bytes);
    }
}

// Lets a write fail after one answer has been saved, then checks three things: the old file is
// unchanged, the new answer is still in memory, and the next successful write contains it.
TEST(CheckoutFile, AFullDiskWhileRecordingKeepsTheLastFileAndLosesNoChange) {
    Fixture f;
    const QString path = f.path();
    CheckoutSession session = CheckoutSession::start(path, f.fresh());
    EXPECT_THROW(CheckoutSession::start(path, f.fresh()), CheckoutFileError); // never overwritten
    ASSERT_FALSE(session.mark(0, PointState::passed, QStringLiteral("seen at the panel")).saveError);
    // These bytes are both the size from which the limit is derived and the content that must
    // survive the failed writes.
    const QByteArray before = readFile(path);
    {
        // Half the present size is too small for the whole checkout, so writing it again must fail
        // partway. The limit applies to this block only; the mark after it succeeds.
        FileSizeLimit full(rlim_t(before.size() / 2));
        ASSERT_TRUE(full.ok());
        const SessionResult marked = session.mark(1, PointState::failed, QStringLiteral("no signal"));
        // The failure is returned and not thrown, so the caller still receives the event of the
        // answer along with the error.
        ASSERT_TRUE(marked.saveError);
        EXPECT_TRUE(marked.saveError->startsWith(QStringLiteral("Cannot write ") + path))
            << marked.saveError->toStdString();
        ASSERT_EQ(marked.events.size(), 1u);
        // A snapshot with nothing new tries the write again, and fails again.
        EXPECT_TRUE(session.feed(f.snaps.list, f.snaps.at(0)).saveError);
        // The session also remembers the error until a later write succeeds, so it can be asked
        // for at any time.
        EXPECT_TRUE(session.saveError());
    }
    EXPECT_EQ(readFile(path), before);
    // Hidden files are listed too, so a temporary file left behind by the failed writes would show
    // up here.
    EXPECT_EQ(QDir(f.dir.path()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("day1.checkout")});
    // The answer was taken into the checkout although it could not be saved.
    EXPECT_EQ(session.checkout().points[1].state, PointState::failed);
    // With room again the next change writes everything.
    EXPECT_FALSE(session.mark(2, PointState::skipped, QStringLiteral("spare")).saveError);
    EXPECT_FALSE(session.saveError());
    const Checkout back = readCheckoutFile(path);
    EXPECT_EQ(back, session.checkout());
    // Point 1 was marked while writing failed; its note in the file shows that the later save
    // wrote the whole checkout and not just its own change.
    EXPECT_EQ(back.points[1].note, QStringLiteral("no signal"));
}

// Feeds timed snapshots to the rules, a fresh checkout for each case, and compares the state, the
// observations in order and the flag of one point.
TEST(CheckoutRules, InputsPassByThemselvesOnlyWhenTheRuleIsMet) {
    using Change = std::function<void(iocheck::IoSnapshot&)>;
    // ms counts from the fixed start and not from the previous step; an empty change means all
    // points off and all numbers 0.
    struct Step {
        int ms;
        Change change;
    };
    Fixture f;
    const Snapshots& s = f.snaps;
    // Slot and channel are captured by value because the returned function outlives this call; s
    // is a reference to the fixture, which lives as long as the test.
    const auto on = [&s](int slot, int channel) -> Change {
        return
            [&s, slot, channel](iocheck::IoSnapshot& snap) { snap.values[s.index(slot, channel)].on = true; };
    };
    // Sets a register's number and, if a status name is given, that status bit of the same slot.
    const auto value = [&s](int slot, int channel, double v, const QString& status = QString()) -> Change {
        return [&s, slot, channel, v, status](iocheck::IoSnapshot& snap) {
            snap.values[s.index(slot, channel)].number = v;
            if (!status.isEmpty())
                snap.status[s.statusBit(slot, status)].set = true;
        };
    };
    // The stale point carries on = true and 1500, values that would be recorded if they were
    // fresh; the stale case therefore expects no observation at all.
    const auto stale = [&s](int slot, int channel) -> Change {
        return [&s, slot, channel](iocheck::IoSnapshot& snap) {
            auto& v = snap.values[s.index(slot, channel)];
            v.stale = true;
            v.on = true;
            v.number = 1500;
        };
    };
    // The range cases turn on 2 s without a break. PT-401 at 1500, 1510 and 1520 after 0, 1000 and
    // 2000 ms passes. When it leaves at 1000 ms and returns at 1500 ms, only 1.5 s have gone by at
    // 3000 ms, so it stays unchecked with a second "inRange". Without a range the movement counts:
    // FT-402 going from 100 to 3000 moves by 2900 and passes, while 100 to 2800 is 2700 and not
    // enough.
    const struct {
        const char* name;
        const char* tag;
        std::vector<Step> steps;
        PointState state;
        QStringList events; // the point's observations, "event value"
        // In the cases with a flag the point stays unchecked, even where the usual condition is
        // met: LS-101 shows both states but began on the wrong one, and TT-501 stays at 20, inside
        // 10 to 40, for 3 s with its burnout bit set.
        QString flag;
    } cases[] = {
        {"both states seen",
         "LS-102",
         {{0, {}}, {200, on(1, 2)}},
         PointState::passed,
         {"seen off", "seen on", "passed automatic: both states seen"},
         ""},
        {"one state only",
         "LS-102",
         {{0, {}}, {200, {}}, {400, {}}},
         PointState::unchecked,
         {"seen off"},
         ""},
        {"normal open first seen on",
         "LS-101",
         {{0, on(1, 1)}, {200, {}}},
         PointState::unchecked,
         {"seen on", "flagged first state seen on, normal open", "seen off"},
         "first state seen on, normal open"},
        {"normal open first seen off",
         "LS-101",
         {{0, {}}, {200, on(1, 1)}},
         PointState::passed,
         {"seen off", "seen on", "passed automatic: both states seen"},
         ""},
        {"inside the range for 2 s",
         "PT-401",
         {{0, value(4, 1, 1500)}, {1000, value(4, 1, 1510)}, {2000, value(4, 1, 1520)}},
         PointState::passed,
         {"seen 1500", "inRange 1500", "passed automatic: 1520 inside 1000–2000 raw for 2 s"},
         ""},
        {"leaving the range starts the time again",
         "PT-401",
         {{0, value(4, 1, 1500)},
          {1000, value(4, 1, 2500)},
          {1500, value(4, 1, 1500)},
          {3000, value(4, 1, 1500)}},
         PointState::unchecked,
         {"seen 1500", "inRange 1500", "inRange 1500"},
         ""},
        {"outside the range stays unchecked",
         "PT-401",
         {{0, value(4, 1, 3000)}, {5000, value(4, 1, 3000)}},
         PointState::unchecked,
         {"seen 3000"},
         ""},
        {"moved by more than 10 % without a range",
         "FT-402",
         {{0, value(4, 2, 100)}, {500, value(4, 2, 3000)}},
         PointState::passed,
         {"seen 100", "seen 3000", "passed automatic: moved from 100 to 3000"},
         ""},
        {"moved by less",
         "FT-402",
         {{0, value(4, 2, 100)}, {500, value(4, 2, 2800)}},
         PointState::unchecked,
         {"seen 100"},
         ""},
        {"a burnout bit blocks the pass",
         "TT-501",
         {{0, value(5, 1, 20, QStringLiteral("Ch 1 Burnout"))},
          {3000, value(5, 1, 20, QStringLiteral("Ch 1 Burnout"))}},
         PointState::unchecked,
         {"status Ch 1 Burnout", "seen 20.00"},
         "status: Ch 1 Burnout"},
        {"a chattering flagged input stops adding observations", "LS-101",
         [&] {
             std::vector<Step> steps;
             // Even steps are on and odd ones off, so the very first snapshot contradicts "normal
             // open" and flags the point. Twice the limit in changes makes sure that the cap is
             // reached.
             for (int i = 0; i < 2 * CheckoutRules::maxObservations; ++i)
                 steps.push_back({i * 10, i % 2 ? Change() : on(1, 1)});
             return steps;
         }(),
         PointState::unchecked,
         [] {
             // The first step adds two entries, the state and the flag. After them the list's own
             // size gives the next state: "seen off" at size 2, "seen on" at size 3, and so on up
             // to the limit.
             QStringList seen = {"seen on", "flagged first state seen on, normal open"};
             while (seen.size() < CheckoutRules::maxObservations)
                 seen << (seen.size() % 2 ? "seen on" : "seen off");
             return seen;
         }(),
         "first state seen on, normal open"},
        {"stale values are not seen",
         "LS-102",
         {{0, stale(1, 2)}, {200, stale(1, 2)}},
         PointState::unchecked,
         {},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The checkout and the rules are both new for each case, so neither observations nor
        // anything the rules remember between snapshots carries over.
        Checkout checkout = f.fresh();
        CheckoutRules rules;
        for (const Step& step : c.steps)
            rules.feed(checkout, s.list, s.at(step.ms, step.change));
        const CheckoutPoint& p = checkout.points[size_t(checkout.indexOf(QString::fromLatin1(c.tag)))];
        // The names are compared instead of the enum values so that a failure prints a word.
        EXPECT_EQ(stateName(p.state), stateName(c.state));
        QStringList seen;
        for (const Observation& o : p.observations)
            seen << (o.event + QLatin1Char(' ') + o.value).trimmed();
        EXPECT_EQ(seen.join(QStringLiteral(" | ")).toStdString(),
                  c.events.join(QStringLiteral(" | ")).toStdString());
        EXPECT_EQ(p.flag, c.flag);
        // An automatic pass is signed with the checkout's person and is not marked as manual.
        if (c.state == PointState::passed) {
            EXPECT_EQ(p.who, QStringLiteral("R. Okafor"));
            EXPECT_FALSE(p.manual);
        }
    }
}

// Covers what the rules do with a person's answers: precedence over later snapshots, the record of
// a forced output, and how each kind of answer counts in the progress.
TEST(CheckoutRules, AnswersByHandAndOutputs) {
    Fixture f;
    const Snapshots& s = f.snaps;
    Checkout c = f.fresh();
    CheckoutRules rules;
    const int ls = c.indexOf(QStringLiteral("LS-102"));
    const int xv = c.indexOf(QStringLiteral("XV-201"));

    // A manual Fail is never overturned by what is seen later.
    rules.mark(c, ls, PointState::failed, QStringLiteral("reads inverted"), QStringLiteral("J. Berg"),
               s.start);
    rules.feed(c, s.list, s.at(0));
    // After the off snapshot, this one shows LS-102 on. That would pass an unanswered point, as in
    // the "both states seen" case, but here it must give no event.
    const auto events = rules.feed(
        c, s.list, s.at(100, [&s](iocheck::IoSnapshot& snap) { snap.values[s.index(1, 2)].on = true; }));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(c.points[size_t(ls)].state, PointState::failed);
    EXPECT_EQ(c.points[size_t(ls)].who, QStringLiteral("J. Berg"));
    EXPECT_EQ(c.points[size_t(ls)].note, QStringLiteral("reads inverted"));

    // An output: the force and its previous value are recorded, then the answer.
    iocheck::IoForce force;
    // The force names its point by the station's own entry; slot 2, channel 1 is the output tagged
    // XV-201.
    force.point = s.list.points[s.index(2, 1, true)];
    force.previous = 0;
    force.value = 1;
    force.confirmed = true;
    // The result tells whether the force was recorded. The times are passed in, so force, release
    // and answer lie 0, 5 and 6 s after start.
    ASSERT_TRUE(rules.recordForce(c, force, s.start));
    ASSERT_TRUE(rules.recordRelease(c, force, s.start.addSecs(5)));
    rules.mark(c, xv, PointState::passed, QString(), QString(), s.start.addSecs(6));
    const CheckoutPoint& out = c.points[size_t(xv)];
    EXPECT_EQ(out.state, PointState::passed);
    // The answer was given with an empty name, so the checkout's person is entered; LS-102 above
    // kept the name passed with its answer.
    EXPECT_EQ(out.who, QStringLiteral("R. Okafor"));
    ASSERT_EQ(out.observations.size(), 3u);
    // The text joins the forced value and the previous one, which is what lets a reader see what
    // the output held before.
    EXPECT_EQ(out.observations[0].value, QStringLiteral("1 (was 0)"));
    EXPECT_EQ(out.observations[1].event, QStringLiteral("released"));
    // An output of the station without a tag is not recorded.
    force.point = s.list.points[s.index(2, 5, true)];
    // kList has no row for slot 2, channel 5, so there is no point to attach the force to.
    EXPECT_FALSE(rules.recordForce(c, force));

    rules.mark(c, c.indexOf(QStringLiteral("FT-402")), PointState::skipped, QStringLiteral("spare"));
    // A skipped point counts as checked: XV-201 passed, LS-102 failed and FT-402 skipped make 3 of
    // 7.
    EXPECT_EQ(c.progress().text(), QStringLiteral("3 of 7 checked · 1 failed · 1 skipped"));
    // Four points have no answer yet, but open gives 5, so it also counts one of the three
    // answered points and must not be computed as total minus checked.
    EXPECT_EQ(c.progress().open(), 5);
}

// A checkout belongs to the modules it was started on: the same coupler may resume it, and one
// exchanged module is enough to refuse.
TEST(CheckoutSession, ResumingOnOtherModulesIsRefusedWithTheDifferences) {
    Fixture f;
    const QString path = f.path();
    { CheckoutSession::start(path, f.fresh()); }
    EXPECT_NO_THROW(CheckoutSession::resume(path, f.coupler));
    Tarvek other;
    QStringList codes = kStation;
    // Index 3 is slot 4, because slots count from 1.
    codes[3] = QStringLiteral("TK-404");
    build(other, codes);
    try {
        CheckoutSession::resume(path, other);
        ADD_FAILURE() << "resumed";
    } catch (const StationDiffers& e) {
        // The difference reads from the file's module to the one now in the coupler.
        EXPECT_TRUE(e.message().contains(QStringLiteral("Slot 4 / Module: TK-403 → TK-404"))) << e.what();
    }
}

// Checks that a station file is accepted only for a coupler with the same modules, in the same
// slots.
TEST(CheckoutStart, AStationFileMustHoldTheCouplersModules) {
    Fixture f;
    const QString station = f.dir.filePath(QStringLiteral("pumphouse.tarvek"));
    const QByteArray bytes = f.coupler.getSlotsConfigFile().toUtf8();
    QFile file(station);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Closing writes out the buffered bytes before the file is read by its path.
    file.close();
    // The bytes come back exactly as stored, so they can be hashed or kept with the checkout.
    EXPECT_EQ(readStationFileFor(station, f.coupler), bytes);

    Tarvek other;
    QStringList codes = kStation;
    codes[3] = QStringLiteral("TK-404");
    build(other, codes);
    try {
        readStationFileFor(station, other);
        ADD_FAILURE() << "taken for a coupler with other modules";
    } catch (const StationFileDiffers& e) {
        // The exception carries both complete module lists, the file's and the coupler's, so a
        // caller can show them side by side.
        EXPECT_EQ(e.fileModules(), kStation);
        EXPECT_EQ(e.couplerModules(), codes);
    }
    // A file that does not exist ends in an exception too, not in empty bytes.
    EXPECT_THROW(readStationFileFor(f.dir.filePath(QStringLiteral("none.tarvek")), f.coupler),
                 TarvekException);
}

// Writes one checkout in all three report formats and then the register map with tags. The two
// notes hold characters with a meaning in HTML and in CSV, so missing escaping would show.
TEST(CheckoutReport, FilesHoldEveryPointAndTheStation) {
    Fixture f;
    Checkout c = f.fresh();
    c.plant = QStringLiteral("Riverside Water");
    CheckoutRules rules;
    rules.mark(c, 0, PointState::passed, QStringLiteral("ok, <checked> & signed"));
    rules.mark(c, 1, PointState::failed, QStringLiteral("no, \"really\""));
    const QString pdf = f.path("r.pdf"), html = f.path("r.html"), csv = f.path("r.csv");
    ASSERT_EQ(writeReportPdf(c, pdf), std::nullopt);
    ASSERT_EQ(writeReportHtml(c, html), std::nullopt);
    ASSERT_EQ(writeReportCsv(c, csv), std::nullopt);
    // The PDF is checked only by the signature at its start; its text is not examined.
    EXPECT_TRUE(readFile(pdf).startsWith("%PDF"));
    const QString page = QString::fromUtf8(readFile(html));
    // The first note must appear in its escaped form, so that "<checked>" is shown as text and not
    // read as a tag.
    for (const QString& needle :
         {QStringLiteral("Riverside Water"), QStringLiteral("PUMPHOUSE-1"), QStringLiteral("TK-410"),
          QStringLiteral("Burnout Detection"), QStringLiteral("ok, &lt;checked&gt; &amp; signed"),
          QStringLiteral("2 of 7 checked · 1 failed · 0 skipped"),
          QStringLiteral("Accepted for the plant owner")})
        EXPECT_TRUE(page.contains(needle)) << needle.toStdString();
    for (const CheckoutPoint& p : c.points)
        EXPECT_TRUE(page.contains(p.entry.tag)) << p.entry.tag.toStdString();
    EXPECT_FALSE(page.contains(QStringLiteral("src="))); // nothing from outside the file
    const std::vector<CsvRow> rows = reportCsvRows(c);
    // One header row comes before the points, so point i is in row i + 1.
    ASSERT_EQ(rows.size(), c.points.size() + 1);
    // The file must equal toCsv of the same rows, so the checks below can look at plain cells
    // without undoing any quoting.
    EXPECT_EQ(QString::fromUtf8(readFile(csv)), toCsv(rows));
    // Row 2 is point 1, LS-102; column 7 holds the state and column 11 the note.
    EXPECT_EQ(rows[2][7], QStringLiteral("failed"));
    EXPECT_EQ(rows[2][11], QStringLiteral("no, \"really\""));
    // The map with tags: the tag stands beside its channel's row only.
    const std::vector<CsvRow> map = registerMapRowsWithTags(f.coupler, f.list);
    int tagged = 0;
    // Column 9 holds the tag. Rows too short to have it, rows with an empty tag and the header row
    // are not counted.
    for (const CsvRow& row : map)
        if (row.size() > 9 && !row[9].isEmpty() && row[9] != QLatin1String("TAG"))
            ++tagged;
    EXPECT_EQ(tagged, 8); // TT-501 has two registers
}
