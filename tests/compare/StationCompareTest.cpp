// Differences between stations: in memory, through station files and read from a simulated coupler.

#include "compare/StationCompare.h"
#include "compare/StationSource.h"

#include "coupler/Tarvek.h"
#include "files/StationFiles.h"
#include "modules/analog_inputs/AnalogInputSlot.h"
#include "modules/analog_outputs/AnalogOutputSlot.h"
#include "sim/SimCoupler.h"
#include "sim/SimServer.h"

#include "RunTask.h"
#include "StationFixture.h"

#include <QTcpServer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace tarvek;
using compare::Difference;

namespace {

// Builds pairs of stations, edits one of them and checks which differences compareStations
// reports, with the paths and values that it gives. The helpers at the top change a slot as a user
// would, and simplified reduces the reported differences to what the table states. The
// StationSource tests then load stations through loadStation, from files and from a SimCoupler
// behind a SimServer on loopback, and compare what arrives. Loading is asynchronous, so each load
// goes through runTask.
AnalogInputSlot& inputSlot(Tarvek& t, int number) {
    // Slot numbers start at 1 as on the screens, while the list starts at 0. A number outside the
    // station makes at() throw, and another kind of slot gives a null pointer here.
    auto* s = dynamic_cast<AnalogInputSlot*>(t.slots.at(number - 1).get());
    if (!s)
        throw std::logic_error("not an analog input slot");
    return *s;
}

// Picks a label on the configuration view: the selection changes and the slot re-encodes.
void choose(Tarvek& t, int number, const QString& option, const QString& label) {
    AnalogInputSlot& s = inputSlot(t, number);
    // Replaces a label already chosen for the option or adds the first one.
    s.selectedOptions.insertOrAssign(option, label);
    s.updateConfigData(s.selectedOptions, s.enabledChannels, s.channelRanges);
}

// Unticks the given channel and all those after it, so the enabled channels stay an unbroken run
// from channel 1. For channel 3 of 4, indexes 2 and 3 are cleared and channels 1 and 2 remain.
void untickChannel(Tarvek& t, int number, int channel) {
    AnalogInputSlot& s = inputSlot(t, number);
    for (int i = channel - 1; i < s.enabledChannels.size(); ++i)
        s.enabledChannels[i] = false;
    s.updateConfigData(s.selectedOptions, s.enabledChannels, s.channelRanges);
}

void chooseRange(Tarvek& t, int number, int channel, const QString& label) {
    AnalogInputSlot& s = inputSlot(t, number);
    // The channel must exist, as the index is not checked here; channel 2 is index 1.
    s.channelRanges[channel - 1] = label;
    s.updateConfigData(s.selectedOptions, s.enabledChannels, s.channelRanges);
}

// Takes slot and channel counted from 1 and passes the channel on counted from 0. The ASSERT
// leaves only this helper: with the wrong kind of slot the failure is recorded and the calling
// test continues.
void setStop(Tarvek& t, int number, int channel, quint16 value) {
    auto* s = dynamic_cast<AnalogOutputSlot*>(t.slots.at(number - 1).get());
    ASSERT_TRUE(s);
    s->setStopValue(channel - 1, value);
}

// The part of a Difference that the table states: its kind, its path as text and the value on each
// side.
struct Expected {
    Difference::Kind kind;
    QString path;
    QString a;
    QString b;
};

// Keeps the order of the differences, so comparing the vectors also checks the order in which they
// are reported.
std::vector<Expected> simplified(const std::vector<Difference>& diffs) {
    std::vector<Expected> out;
    for (const Difference& d : diffs)
        out.push_back({d.kind, d.path(), d.a, d.b});
    return out;
}

// EXPECT_EQ on two vectors needs this operator. It is found through the namespace of Expected, so
// it has to stay in the same one.
bool operator==(const Expected& x, const Expected& y) {
    return x.kind == y.kind && x.path == y.path && x.a == y.a && x.b == y.b;
}

// gtest calls this by name to print a mismatch; without it a failure would show only the raw bytes
// of the struct.
void PrintTo(const Expected& e, std::ostream* os) {
    *os << compare::kindName(e.kind).toStdString() << " " << e.path.toStdString() << ": " << e.a.toStdString()
        << " | " << e.b.toStdString();
}

// The position gives the slot number that the paths use: slot 3 is the TK-408, slot 5 the TK-503
// and slot 7 the TK-407. Changing the order here would break the edits and paths of the table.
const QStringList mixed{"TK-101", "TK-401", "TK-408", "TK-410", "TK-503", "TK-601", "TK-407"};

} // namespace

TEST(StationCompare, DifferencesInTheWordsOfTheScreens) {
    using K = Difference::Kind;
    struct Case {
        const char* name;
        QStringList a;
        QStringList b;
        // Runs on station B after it is built, so in the expected rows the value of A is the
        // untouched default.
        std::function<void(Tarvek&)> editB;
        std::vector<Expected> expected;
        bool system = false;
    };
    // A setting without a chosen label reads (none), while others show a default such as
    // Fahrenheit or IEEE754. In the row that changes bytes directly, index 3 of slot 7 becomes 9,
    // so the fourth byte of the dump turns from 00 to 09. That difference is shown as the whole
    // configuration data, since no option describes it.
    const Case cases[] = {
        {"same modules, same settings", mixed, mixed, [](Tarvek&) {}, {}},
        {"range chosen on one side",
         mixed,
         mixed,
         [](Tarvek& t) { choose(t, 3, "Range", "5K"); },
         {{K::option, "Slot 3 / Range", "(none)", "5K"}}},
        {"digital filter changed",
         mixed,
         mixed,
         [](Tarvek& t) { choose(t, 3, "Digital Filter", "470Hz/14bit/4ms"); },
         {{K::option, "Slot 3 / Digital Filter", "(none)", "470Hz/14bit/4ms"}}},
        {"channel 3 of 4 unticked",
         mixed,
         mixed,
         [](Tarvek& t) { untickChannel(t, 2, 3); },
         {{K::option, "Slot 2 / Enabled Channels", "Channel 1, Channel 2, Channel 3, Channel 4",
           "Channel 1, Channel 2"}}},
        {"thermocouple range and unit",
         mixed,
         mixed,
         [](Tarvek& t) {
             // The range is edited before the unit, yet the unit is expected first: the order of
             // the report comes from the comparison and not from the edits.
             chooseRange(t, 4, 2, "K");
             choose(t, 4, "Temperature Unit", "Celsius");
         },
         {{K::option, "Slot 4 / Temperature Unit", "Fahrenheit", "Celsius"},
          {K::option, "Slot 4 / Channel 2 Range", "J", "K"}}},
        {"float behaviour",
         mixed,
         mixed,
         [](Tarvek& t) { choose(t, 3, "Float Behavior", "Integer and Decimal"); },
         {{K::option, "Slot 3 / Float Behavior", "IEEE754", "Integer and Decimal"}}},
        {"stop values of an output and a combo",
         mixed,
         mixed,
         [](Tarvek& t) {
             // 4095 is the upper end of the range that the option's label gives, so this row also
             // covers the limit.
             setStop(t, 5, 8, 4095);
             setStop(t, 6, 1, 1000);
         },
         {{K::option, "Slot 5 / Channel 8 Set Analog Timeout Value (0\u20134095)", "0", "4095"},
          {K::option, "Slot 6 / Channel 1 Set Analog Timeout Value (0\u20134095)", "0", "1000"}}},
        {"bytes no option names",
         mixed,
         mixed,
         [](Tarvek& t) { t.slots.at(6)->slotCfg.configData[3] = 9; },
         {{K::option, "Slot 7 / Configuration Data", "40 03 00 00 20 03 00 00 21 03 00 00 22 03 00 00 23 03",
           "40 03 00 09 20 03 00 00 21 03 00 00 22 03 00 00 23 03"}}},
        {"slot missing on B",
         {"TK-101", "TK-201", "TK-401"},
         {"TK-101", "TK-201"},
         [](Tarvek&) {},
         {{K::slotMissing, "Slot 3 / Module", "TK-401", "(none)"}}},
        {"slot added on B",
         {"TK-101"},
         {"TK-101", "TK-503"},
         [](Tarvek&) {},
         {{K::slotAdded, "Slot 2 / Module", "(none)", "TK-503"}}},
        {"another model, its options not compared",
         {"TK-408", "TK-101"},
         {"TK-409", "TK-101"},
         [](Tarvek&) {},
         {{K::model, "Slot 1 / Module", "TK-408", "TK-409"}}},
        {"system settings only when asked",
         mixed,
         mixed,
         [](Tarvek& t) {
             // These edits are real differences, but system is false in this row, so the expected
             // list stays empty.
             t.alias = "Line2";
             t.connectionTimeoutMs = 60000;
         },
         {}},
        {"system settings of two couplers",
         mixed,
         mixed,
         [](Tarvek& t) {
             // The stored values are reported in the words of the screens: 1 becomes on, 60000 ms
             // becomes 60 seconds and stopMode becomes Set Analog Timeout Values.
             t.alias = "Line2";
             t.dhcp = 1;
             t.connectionTimeoutMs = 60000;
             t.linkDownBehavior = LinkDownBehavior::stopMode;
         },
         {{K::system, "System / Device Alias", "TARVEK", "Line2"},
          {K::system, "System / Enable DHCP", "off", "on"},
          {K::system, "System / TCP Keepalive Interval", "30 seconds", "60 seconds"},
          {K::system, "System / Watchdog Timeout Behavior", "Disable outputs", "Set Analog Timeout Values"}},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both stations are new for each row, so no edit carries over into the next one.
        Tarvek a, b;
        buildStation(a, c.a);
        buildStation(b, c.b);
        c.editB(b);
        EXPECT_EQ(simplified(compare::compareStations(a, b, {c.system})), c.expected);
        // Seen from the other side: the same paths with the values swapped.
        const auto back = compare::compareStations(b, a, {c.system});
        // Stops the test when the counts differ, because the loop below uses the same index for
        // both lists.
        ASSERT_EQ(back.size(), c.expected.size());
        for (size_t i = 0; i < back.size(); ++i) {
            EXPECT_EQ(back[i].path(), c.expected[i].path);
            // The kind is not compared, since a slot missing seen from one side is an added one
            // seen from the other.
            EXPECT_EQ(back[i].a, c.expected[i].b);
        }
    }
}

TEST(StationSource, ArgumentsNameADeviceOrAFile) {
    QTemporaryDir dir;
    const QString file = dir.filePath("127.0.0.1");
    // Only the existence of the file matters here, as this test never loads a station from it.
    ASSERT_TRUE(saveFile(file, "{}").ok);
    struct Case {
        QString text;
        compare::StationSource::Kind kind;
        QString label;
    };
    using K = compare::StationSource::Kind;
    // An address without a port gets 502 in its label. Port 70000 is out of range, so the whole
    // text is taken as a file name, and a file need not exist to be named.
    const Case cases[] = {
        {"198.18.0.10", K::device, "198.18.0.10:502"},
        {"198.18.0.10:1502", K::device, "198.18.0.10:1502"},
        {"198.18.0.10:70000", K::file, "198.18.0.10:70000"},
        {"station.tarvek", K::file, "station.tarvek"},
        {file, K::file, file}, // an existing file wins over an address-like name
    };
    for (const Case& c : cases) {
        const auto s = compare::StationSource::fromArgument(c.text);
        EXPECT_EQ(s.kind, c.kind) << c.text.toStdString();
        EXPECT_EQ(s.label(), c.label);
    }
}

TEST(StationSource, FileAndDeviceLoadTheSameStation) {
    QTemporaryDir dir;
    // Declared before the server that is built on it, so it is destroyed after it.
    sim::SimCoupler device(mixed);
    device.logToStderr = false;
    sim::SimServer server(device);
    // Port 0 lets the system pick a free port, so the number can only be asked for once the server
    // listens.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    compare::StationSource fromDevice =
        compare::StationSource::fromArgument(QStringLiteral("127.0.0.1:%1").arg(server.port()));
    ASSERT_EQ(fromDevice.kind, compare::StationSource::Kind::device);

    Tarvek read;
    // Client and simulated coupler share this process, so the load can only finish if the event
    // loop keeps turning while it waits.
    const auto r = testsupport::runTask(compare::loadStation(read, fromDevice, {}));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    // One slot for each module in mixed; the edit of slot 3 further down relies on it.
    ASSERT_EQ(read.slots.size(), 7u);

    // The device's station written to a file and loaded back has no differences ...
    const QString path = dir.filePath("line.tarvek");
    // Saves what was read over the network, so the comparison below covers the way through the
    // file format alone.
    ASSERT_TRUE(saveFile(path, read.getSlotsConfigFile()).ok);
    Tarvek loaded;
    const auto l =
        testsupport::runTask(compare::loadStation(loaded, compare::StationSource::fromArgument(path), {}));
    ASSERT_TRUE(l.ok) << l.error.toStdString();
    EXPECT_TRUE(compare::compareStations(read, loaded).empty());

    // ... and an edit of the file shows at its path.
    choose(loaded, 3, "Range", "3K");
    ASSERT_TRUE(saveFile(path, loaded.getSlotsConfigFile()).ok);
    // A third station is loaded from the edited file, so the difference found must have survived
    // saving and loading. The one read from the device stays unchanged as the reference.
    Tarvek edited;
    ASSERT_TRUE(
        testsupport::runTask(compare::loadStation(edited, compare::StationSource::fromArgument(path), {}))
            .ok);
    const auto diffs = compare::compareStations(read, edited);
    // Exactly one difference also shows that rewriting the file disturbed no other setting.
    ASSERT_EQ(diffs.size(), 1u);
    EXPECT_EQ(diffs[0].path(), "Slot 3 / Range");
    EXPECT_EQ(diffs[0].b, "3K");
}

TEST(StationSource, TroubleIsReportedNotCompared) {
    QTemporaryDir dir;
    // A closed port on loopback.
    quint16 closedPort = 0;
    {
        // Listening on port 0 yields a port number that was free, and leaving the block closes the
        // socket, so nothing answers there when the load tries to connect.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        closedPort = probe.serverPort();
    }
    // Each attempt fills a station of its own, so nothing left by a failed load can influence the
    // next one.
    Tarvek t1;
    const auto unreachable = testsupport::runTask(compare::loadStation(
        t1, compare::StationSource::fromArgument(QStringLiteral("127.0.0.1:%1").arg(closedPort)), {}));
    EXPECT_FALSE(unreachable.ok);
    EXPECT_TRUE(unreachable.error.contains("Failed to connect to device at 127.0.0.1"))
        << unreachable.error.toStdString();

    const QString bad = dir.filePath("bad.tarvek");
    // saveFile stores the text as it is, which makes it possible to prepare a file that is not
    // valid JSON.
    ASSERT_TRUE(saveFile(bad, "{ not json").ok);
    Tarvek t2;
    const auto badFile =
        testsupport::runTask(compare::loadStation(t2, compare::StationSource::fromArgument(bad), {}));
    EXPECT_FALSE(badFile.ok);
    // The message must begin with the full path, so that with two sources it is clear which one
    // failed.
    EXPECT_TRUE(badFile.error.startsWith(bad)) << badFile.error.toStdString();

    Tarvek t3;
    const auto missing = testsupport::runTask(
        compare::loadStation(t3, compare::StationSource::fromArgument(dir.filePath("none.tarvek")), {}));
    EXPECT_FALSE(missing.ok);

    // A coupler waiting for its configuration holds none to compare: the defaults are never shown as its
    // data.
    sim::SimCoupler device(mixed);
    device.logToStderr = false;
    // Done before the server listens, so the client meets this state from its first request.
    device.makeUnconfigured();
    sim::SimServer server(device);
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    Tarvek t4;
    const auto waiting = testsupport::runTask(compare::loadStation(
        t4, compare::StationSource::fromArgument(QStringLiteral("127.0.0.1:%1").arg(server.port())), {}));
    EXPECT_FALSE(waiting.ok);
    // The coupler can be reached here, unlike the closed port above, so the load has to fail
    // because of the reported state, which the message must name.
    EXPECT_TRUE(waiting.error.contains("waitingConfig")) << waiting.error.toStdString();
}
