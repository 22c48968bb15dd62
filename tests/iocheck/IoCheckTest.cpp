// The I/O check against the simulated coupler on 127.0.0.1: the point list and its read blocks,
// snapshots that equal the pinned inputs, stale blocks, forcing and release.

#include "iocheck/IoCheck.h"
#include "iocheck/IoLinkWatch.h"
#include "iocheck/IoSnapshotJson.h"

#include "coupler/ConnectSequence.h"
#include "coupler/Tarvek.h"
#include "link/ModbusClientImpl.h"
#include "link/StandardModbus.h"
#include "sim/SimCoupler.h"
#include "sim/SimServer.h"

#include "RunTask.h"

#include <gtest/gtest.h>

#include <QRegularExpression>

#include <map>
#include <memory>

using namespace tarvek;
using namespace tarvek::iocheck;
using testsupport::runTask;

namespace {

// Every family, two temperature modules and two combos.
const QStringList kStation = {"TK-102", "TK-206", "TK-301", "TK-403", "TK-410", "TK-409", "TK-503", "TK-601"};

// A simulated coupler, its server and a program-side coupler that is already connected when the
// constructor returns. The server refers to the device, so the device is declared first and
// destroyed after it. The log callback captures this, so a Station has to stay where it was built.
struct Station {
    sim::SimCoupler device;
    sim::SimServer server{device};
    Tarvek coupler;
    QStringList requests;

    explicit Station(const QStringList& modules = kStation) : device(modules) {
        device.logToStderr = false;
        QObject::connect(&device, &sim::SimCoupler::lineLogged, [this](const QString& l) { requests << l; });
        // Port 0 lets the system choose a free port, which server.port() then hands to the connect
        // sequence. EXPECT is used because gtest's ASSERT macros cannot return from a constructor;
        // after a failure here the test body still runs.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        coupler.statusLimitMs = 500;
        const ConnectOutcome outcome = runTask(runConnectSequence(
            coupler, QStringLiteral("127.0.0.1"), server.port(), std::nullopt, [](const Notice&) {}));
        EXPECT_EQ(outcome, ConnectOutcome::handedOver);
    }
    // Counts by the wording of the simulator's log lines, so a change of " written" there would
    // make this return 0 and let the test of refused forces pass for the wrong reason. Writes made
    // while connecting would count too.
    int writes() const { return int(requests.filter(QStringLiteral(" written")).size()); }
};

// Runs the task for at most 5000 ms and turns its exception into text, so a test can compare the
// message. A task that succeeds gives a marker instead of an empty string, which cannot be
// mistaken for an exception without a message.
template <typename T> QString failureOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task), 5000);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no failure>");
}

// Gives slot.channel, type and register, for example "3.1 discreteInput 100017"; the point list
// test compares this exact form.
QString describe(const IoPoint& p) {
    return QStringLiteral("%1.%2 %3 %4").arg(p.slot).arg(p.channel).arg(typeName(p.type), p.registerText());
}

} // namespace

// Checks the points of three slots and the read blocks of the whole station. The two fit together:
// the register text counts from 1 and the blocks from 0, so discrete input 100024 is offset 23,
// the last one in the block of 24 from 0. Likewise 300028 closes the 28 input registers and 400010
// the 10 holding registers.
TEST(IoPoints, ChannelsAndAddressesAsTheMapShowsThem) {
    Station s;
    IoCheck check(s.coupler);
    const IoPointList& list = check.points();
    QStringList shown;
    for (const IoPoint& p : list.points)
        if (p.slot == 3 || p.slot == 5 || p.slot == 8)
            shown << describe(p);
    // TK-301: 8 inputs then 8 outputs, each numbered from 1; TK-410: four 32-bit channels;
    // TK-601: four inputs, then two outputs numbered from 1 again.
    EXPECT_EQ(
        shown.join(QLatin1Char(' ')).toStdString(),
        "3.1 discreteInput 100017 3.2 discreteInput 100018 3.3 discreteInput 100019 3.4 discreteInput 100020 "
        "3.5 discreteInput 100021 3.6 discreteInput 100022 3.7 discreteInput 100023 3.8 discreteInput 100024 "
        "3.1 coil 000009 3.2 coil 000010 3.3 coil 000011 3.4 coil 000012 3.5 coil 000013 3.6 coil 000014 "
        "3.7 coil 000015 3.8 coil 000016 "
        "5.1 inputRegister 300009 5.2 inputRegister 300011 5.3 inputRegister 300013 5.4 inputRegister 300015 "
        "8.1 inputRegister 300025 8.2 inputRegister 300026 8.3 inputRegister 300027 8.4 inputRegister 300028 "
        "8.1 holdingRegister 400009 8.2 holdingRegister 400010");
    // One read per table, the status bits (from 1000 on) apart from the discrete inputs.
    EXPECT_EQ(list.blocks, (std::vector<IoReadBlock>{{IoPointType::coil, 0, 16},
                                                     {IoPointType::discreteInput, 0, 24},
                                                     {IoPointType::discreteInput, 1000, 58},
                                                     {IoPointType::inputRegister, 0, 28},
                                                     {IoPointType::holdingRegister, 0, 10}}));
    // ASSERT stops the test here, since front() on an empty vector is undefined.
    ASSERT_FALSE(list.status.empty());
    EXPECT_EQ(list.status.front().name, QStringLiteral("Module diagnostics failure"));
    EXPECT_EQ(list.status.front().slot, 4);
}

// The limits are those of a single Modbus read: 125 registers or 2000 bits. A merged range that
// exceeds them is cut from its start, so the remainder is in the last block.
TEST(IoPoints, MergingKeepsWithinTheLimits) {
    using T = IoPointType;
    // A block is written as table, first offset and count; the expected output is compared in
    // order.
    struct Case {
        const char* name;
        std::vector<IoReadBlock> in;
        std::vector<IoReadBlock> out;
    };
    // The first case passes its ranges in descending order, so the merge may not rely on sorted
    // input. In the gap case offset 4 belongs to neither range (0 to 3 and 5 to 8). Two times 100
    // registers make 200, cut into 125 and 75. The overlap of 0 to 9 and 5 to 14 counts its shared
    // offsets once, which gives 15 and not 20.
    const std::vector<Case> cases = {
        {"touching ranges join", {{T::coil, 8, 8}, {T::coil, 0, 8}}, {{T::coil, 0, 16}}},
        {"a gap keeps them apart",
         {{T::inputRegister, 0, 4}, {T::inputRegister, 5, 4}},
         {{T::inputRegister, 0, 4}, {T::inputRegister, 5, 4}}},
        {"tables never mix",
         {{T::coil, 0, 8}, {T::discreteInput, 8, 8}},
         {{T::coil, 0, 8}, {T::discreteInput, 8, 8}}},
        {"125 registers at most",
         {{T::holdingRegister, 0, 100}, {T::holdingRegister, 100, 100}},
         {{T::holdingRegister, 0, 125}, {T::holdingRegister, 125, 75}}},
        {"2000 bits at most",
         {{T::discreteInput, 0, 1500}, {T::discreteInput, 1500, 1500}},
         {{T::discreteInput, 0, 2000}, {T::discreteInput, 2000, 1000}}},
        {"a long range is cut",
         {{T::inputRegister, 0, 300}},
         {{T::inputRegister, 0, 125}, {T::inputRegister, 125, 125}, {T::inputRegister, 250, 50}}},
        {"overlaps join", {{T::coil, 0, 10}, {T::coil, 5, 10}}, {{T::coil, 0, 15}}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mergeReadBlocks(c.in), c.out) << c.name;
}

// Pins a known value to each input point of the simulator, polls once, and expects the same values
// in the snapshot and, for selected points, in the JSON. The temperature format of slot 6 is
// changed first, so both temperature encodings are covered in one poll.
TEST(IoCheckSnapshot, MixedStationEqualsThePinnedInputs) {
    Station s;
    // Slot 6 (TK-409) reports integer and decimal: the configurator writes that to the table.
    s.coupler.slots[5]->slotMapDescriptor[0].tempOptions = TempOptions::unitAndDecimal;
    s.coupler.updateStatusBitDescIndex();
    ASSERT_TRUE(runTask(s.coupler.setModbusDescriptors(s.coupler.generateMbDescriptorPayload())));
    // The simulator must hold an address table before anything is read; the request log is printed
    // if it does not.
    ASSERT_FALSE(s.device.registerMap().blocks().empty()) << s.requests.join('\n').toStdString();

    // Built after the table was written, so its points carry the new format of slot 6, which is
    // checked further down.
    IoCheck check(s.coupler);
    const IoPointList& list = check.points();
    // The key is the position in list.points. The snapshot's values use the same positions, hence
    // the size check before they are compared.
    std::map<int, double> expected; // by point index
    for (size_t k = 0; k < list.points.size(); ++k) {
        const IoPoint& p = list.points[k];
        if (p.isOutput())
            continue;
        // The values make a mix-up visible. Discrete inputs alternate: slot 1 channel 1 is 2 % 2 =
        // 0, channel 2 is 1. Other registers name their point: slot 4 channel 2 holds 4002.
        // Temperatures differ by module: slot 5 channel 1 is 21.5, slot 6 channel 2 is -10.75. The
        // fractions are exact in a double, so the comparison below needs no tolerance.
        double v = 0;
        if (p.type == IoPointType::discreteInput)
            v = (p.slot + p.channel) % 2;
        else if (p.isTemperature())
            v = (p.slot == 6 ? -12.75 : 20.5) + p.channel; // exact in both formats
        else
            v = 1000 * p.slot + p.channel;
        s.device.pinInput(p.slot, p.channel, v);
        expected[int(k)] = v;
    }
    // Three kinds of fault on three modules; each has to come back as exactly one status bit with
    // the matching name.
    s.device.setStatusFault(4, 2, QStringLiteral("under"));
    s.device.setStatusFault(5, 3, QStringLiteral("break"));
    s.device.setStatusFault(8, 4, QStringLiteral("over"));

    const IoSnapshot snap = runTask(check.poll());
    // One request for each read block of this station.
    EXPECT_EQ(snap.requests, 5);
    EXPECT_FALSE(snap.anyStale());
    ASSERT_EQ(snap.values.size(), list.points.size());
    int temperatures = 0;
    for (auto [k, v] : expected) {
        const IoPoint& p = list.points[size_t(k)];
        const IoPointValue& got = snap.values[size_t(k)];
        ASSERT_FALSE(got.stale) << describe(p).toStdString() << ": " << got.reason.toStdString();
        if (p.type == IoPointType::discreteInput) {
            // Compared as an optional, so a missing value fails instead of passing as false.
            EXPECT_EQ(got.on, std::optional<bool>(v == 1)) << describe(p).toStdString();
        } else {
            EXPECT_EQ(got.number, std::optional<double>(v)) << describe(p).toStdString();
            temperatures += p.isTemperature();
        }
    }
    // Four channels in slot 5 and four in slot 6. The count proves that the temperature branch was
    // really taken.
    EXPECT_EQ(temperatures, 8);
    // The last argument of find chooses between input (false) and output (true). It is needed
    // because a combo module numbers both from 1, so slot and channel alone do not name one point.
    EXPECT_EQ(list.find(6, 1, false)->tempOptions, TempOptions::unitAndDecimal);
    EXPECT_EQ(list.find(5, 1, false)->tempOptions, TempOptions::floatIEEE754);
    EXPECT_EQ(list.find(5, 1, false)->unit, QStringLiteral("°F")); // TK-410 starts in Fahrenheit
    EXPECT_EQ(list.find(6, 1, false)->unit, QStringLiteral("°C"));
    EXPECT_TRUE(list.find(4, 1, false)->unit.isEmpty());

    QStringList set;
    for (size_t k = 0; k < list.status.size(); ++k) {
        ASSERT_FALSE(snap.status[k].stale);
        if (snap.status[k].set)
            set << QStringLiteral("%1:%2").arg(list.status[k].slot).arg(list.status[k].name);
    }
    // The whole list is compared, so a status bit that is set without a pinned fault fails as
    // well.
    EXPECT_EQ(set, (QStringList{"4:Ch 2 Under range", "5:Ch 3 Burnout", "8:Ch 4 Over range"}));

    // The JSON document carries the same.
    const auto doc = snapshotJson(list, snap);
    const auto& first = doc["points"][0];
    EXPECT_EQ(first["slot"], 1);
    EXPECT_EQ(first["model"], "TK-102");
    EXPECT_EQ(first["type"], "discreteInput");
    EXPECT_EQ(first["register"], "100001");
    EXPECT_EQ(first["value"], false); // (1 + 1) % 2
    EXPECT_TRUE(first["unit"].is_null());
    EXPECT_EQ(first["stale"], false);
    EXPECT_TRUE(first["reason"].is_null());
    // Without this flag the loop would pass silently if the document had no such point.
    bool sawTemperature = false;
    for (const auto& p : doc["points"])
        if (p["slot"] == 6 && p["channel"] == 2) {
            // Slot 6 channel 2 was pinned to -12.75 + 2.
            EXPECT_EQ(p["value"], -10.75);
            EXPECT_EQ(p["unit"], "°C");
            sawTemperature = true;
        }
    EXPECT_TRUE(sawTemperature);
}

// One block is refused and one is never answered, while coils, discrete inputs and status bits
// must still arrive. This shows that a failure stays with its own block.
TEST(IoCheckSnapshot, FailedAndLateBlocksGoStaleWhileOthersStayFresh) {
    Station s;
    IoCheck check(s.coupler);
    check.lateLimitMs = 300;
    // Both fault tables are keyed by Modbus function code: 4 reads input registers, 3 reads
    // holding registers.
    s.device.faults.exceptions[4] = 2; // input registers: Illegal Address
    s.device.faults.silent.insert(3);  // holding registers: never answered

    // The second cycle shows that the unanswered block stays stale with the same reason although
    // no new request is sent for it.
    for (int cycle = 0; cycle < 2; ++cycle) {
        const IoSnapshot snap = runTask(check.poll());
        // The unanswered holding-register read is not asked again while it is outstanding.
        EXPECT_EQ(snap.requests, cycle == 0 ? 5 : 4) << "cycle " << cycle;
        for (const IoBlockState& b : snap.blocks) {
            const std::string name = typeName(b.block.type).toStdString();
            if (b.block.type == IoPointType::inputRegister) {
                EXPECT_TRUE(b.stale);
                EXPECT_EQ(b.reason, QStringLiteral("MODBUS ERROR: Illegal Address"));
            } else if (b.block.type == IoPointType::holdingRegister) {
                EXPECT_TRUE(b.stale);
                EXPECT_EQ(b.reason, QStringLiteral("No answer within 300 ms"));
            } else {
                EXPECT_FALSE(b.stale) << name << ": " << b.reason.toStdString();
                EXPECT_TRUE(b.time.isValid()) << name;
            }
        }
        for (size_t k = 0; k < check.points().points.size(); ++k) {
            const IoPoint& p = check.points().points[k];
            const IoPointValue& v = snap.values[k];
            // A point takes its staleness from its block, so exactly the points of the two
            // register tables are stale. The trailing underscore is there because register is a
            // C++ keyword.
            const bool register_ =
                p.type == IoPointType::inputRegister || p.type == IoPointType::holdingRegister;
            EXPECT_EQ(v.stale, register_) << describe(p).toStdString();
            if (v.stale) {
                // Neither kind of value may be filled in, or an old reading could pass for a
                // current one.
                EXPECT_FALSE(v.number.has_value() || v.on.has_value()) << "a stale point shows no value";
            }
        }
        const auto doc = snapshotJson(check.points(), snap);
        for (const auto& p : doc["points"])
            if (p["type"] == "inputRegister") {
                EXPECT_TRUE(p["value"].is_null());
                EXPECT_EQ(p["stale"], true);
                EXPECT_EQ(p["reason"], "MODBUS ERROR: Illegal Address");
            }
    }
}

// Gives two outputs a value other than 0 before the check starts, so that the release can be told
// apart from simply writing 0.
TEST(IoCheckForce, ForcesAreWrittenRememberedAndReleased) {
    Station s;
    // What the outputs hold before the check: coil 000011 (slot 3 output 3) on, register 400002 (slot 7
    // output 2) at 500.
    StandardModbus before(s.coupler.client);
    // These writes go straight through the Modbus client and so are not listed as forces.
    // Addresses count from 0 here: 10 is coil 000011 and 1 is register 400002.
    runTask(before.writeSingleCoil(10, true));
    runTask(before.writeSingleRegister(1, 500));

    IoCheck check(s.coupler);
    runTask(check.force(3, 3, 0));
    runTask(check.force(7, 2, 1234));
    runTask(check.force(7, 2, 4000)); // forced again: the value before the first force is kept
    EXPECT_FALSE(s.device.registerMap().coil(10));
    EXPECT_EQ(s.device.registerMap().holdingRegister(1), 4000);
    // Three calls but two entries: the second force on slot 7 updates its entry and keeps 500 as
    // the value to restore, not 1234.
    ASSERT_EQ(check.forces().size(), 2u);
    EXPECT_EQ(check.forces()[1].previous, 500);
    EXPECT_TRUE(check.isForced(*check.points().find(7, 2, true)));

    const IoSnapshot snap = runTask(check.poll());
    const auto doc = snapshotJson(check.points(), snap, check.forces());
    for (const auto& p : doc["points"])
        if (p["slot"] == 7 && p["channel"] == 2) {
            EXPECT_EQ(p["value"], 4000);
            EXPECT_EQ(p["forced"], true);
        }

    // The returned list holds one message for each force that could not be released, so empty
    // means that everything was restored.
    EXPECT_TRUE(runTask(check.releaseAll()).isEmpty());
    EXPECT_TRUE(check.forces().empty());
    EXPECT_TRUE(s.device.registerMap().coil(10));
    EXPECT_EQ(s.device.registerMap().holdingRegister(1), 500);
}

// Covers refusals for the point, for the value, for the mode and for the connection. In each case
// the message is compared in full and the simulator must not see a write.
TEST(IoCheckForce, RefusedForcesWriteNothing) {
    Station s;
    IoCheck check(s.coupler);
    struct Case {
        const char* name;
        // The value is a double so that fractions such as 1.5 can reach the range check.
        int slot, channel;
        double value;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"an input", 1, 3, 1,
         "Exception: Slot 1 channel 3 is an input (discreteInput 100003): only outputs can be forced"},
        {"no such channel", 2, 9, 1, "Exception: Slot 2 has no output channel 9"},
        {"no such slot", 9, 1, 1, "Exception: Slot 9 has no output channel 1"},
        {"a coil to 2", 2, 1, 2,
         "Exception: Value 2 is out of range for coil 000001 (0 or 1): nothing was written"},
        {"a register to 65536", 7, 1, 65536,
         "Exception: Value 65536 is out of range for holdingRegister 400001 (0 to 65535): nothing was "
         "written"},
        {"a register to -1", 7, 1, -1,
         "Exception: Value -1 is out of range for holdingRegister 400001 (0 to 65535): nothing was written"},
        {"a register to 1.5", 7, 1, 1.5,
         "Exception: Value 1.5 is out of range for holdingRegister 400001 (0 to 65535): nothing was written"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(failureOf(check.force(c.slot, c.channel, c.value)).toStdString(), c.message) << c.name;

    s.coupler.context = ContextOptions::offlineMode;
    EXPECT_EQ(failureOf(check.force(2, 1, 1)),
              QStringLiteral("Exception: Writes are refused in offline mode"));
    // Online mode is restored before the disconnect, so the next refusal can only come from the
    // missing connection.
    s.coupler.context = ContextOptions::onlineMode;
    s.coupler.disconnect();
    EXPECT_EQ(failureOf(check.force(2, 1, 1)),
              QStringLiteral("Exception: Not connected to a coupler: nothing was written"));
    // Lets the event loop run, so that a write sent by mistake would reach the simulator's log
    // before it is counted.
    testsupport::spinFor(50);
    EXPECT_EQ(s.writes(), 0) << s.requests.join('\n').toStdString();
    EXPECT_TRUE(check.forces().empty());
}

// A release that cannot reach the coupler must report every force by name and keep it listed.
TEST(IoCheckForce, LostConnectionNamesTheForcesNotReleased) {
    Station s;
    IoCheck check(s.coupler);
    runTask(check.force(2, 4, 1));
    runTask(check.force(8, 1, 2000));
    s.server.closeConnections();
    // Waits for both ends: the server has dropped the connection and the program has noticed it.
    // Releasing earlier could still meet a link believed to be up.
    ASSERT_TRUE(testsupport::waitUntil([&] { return s.server.connectionCount() == 0; }));
    ASSERT_TRUE(testsupport::waitUntil([&] { return !s.coupler.isConnected; }));

    const QStringList failures = runTask(check.releaseAll());
    ASSERT_EQ(failures.size(), 2) << failures.join('\n').toStdString();
    // The release goes backwards: slot 8 was forced last and is reported first. Only the start of
    // the text is compared, since the cause follows after the colon.
    EXPECT_TRUE(failures[0].startsWith(
        QStringLiteral("Slot 8 channel 1 (400009) not released, last confirmed value 2000: ")))
        << failures[0].toStdString();
    EXPECT_TRUE(failures[1].startsWith(
        QStringLiteral("Slot 2 channel 4 (000004) not released, last confirmed value 1: ")))
        << failures[1].toStdString();
    EXPECT_EQ(check.forces().size(), 2u) << "unreleased forces stay listed";
    // The snapshot says why nothing is fresh.
    const IoSnapshot snap = runTask(check.poll());
    EXPECT_TRUE(snap.anyStale());
    for (const IoBlockState& b : snap.blocks)
        EXPECT_FALSE(b.reason.isEmpty());
}

// When the answer is missing, the program cannot know whether the output changed. The force must
// therefore stay listed as unconfirmed, and the messages may name only the value read before it.
TEST(IoCheckForce, AWriteWithoutAnAnswerIsNeverReportedAsWritten) {
    // Coil 000004 (slot 2 output 4) and register 400009 (slot 8 output 1) hold 0; their writes
    // are never answered, so the request deadline ends the connection.
    struct Case {
        const char* name;
        int slot, channel;
        double value;
        int silentFunction;
        const char* point;
    };
    const std::vector<Case> cases = {
        {"coil", 2, 4, 1, 5, "Slot 2 channel 4 (000004)"},
        {"register", 8, 1, 2000, 6, "Slot 8 channel 1 (400009)"},
    };
    for (const Case& c : cases) {
        Station s;
        s.coupler.client->requestTimeoutMs = 300;
        // The assignment silences just this one function, 5 for a single coil or 6 for a single
        // register. Reads are still answered, so the value before the force can be fetched.
        s.device.faults.silent = {c.silentFunction};
        IoCheck check(s.coupler);
        // Only the fact of a failure matters here; its wording is left open.
        EXPECT_NE(failureOf(check.force(c.slot, c.channel, c.value)), QStringLiteral("<no failure>"))
            << c.name;
        ASSERT_EQ(check.forces().size(), 1u) << c.name << ": a write of unknown fate is still released";
        EXPECT_FALSE(check.forces()[0].confirmed) << c.name;

        const QStringList failures = runTask(check.releaseAll());
        ASSERT_EQ(failures.size(), 1) << c.name;
        EXPECT_TRUE(failures[0].startsWith(
            QString::fromUtf8(c.point) + QStringLiteral(" not released, written value not confirmed "
                                                        "(last confirmed value 0, read before the force): ")))
            << failures[0].toStdString();
        // The forced value must not appear as a confirmed one: for the register, "value 2000"
        // would be wrong while "value 0" is right.
        EXPECT_FALSE(failures[0].contains(QStringLiteral("value %1").arg(c.value)))
            << failures[0].toStdString();
        // Offsets 3 and 8 are coil 000004 and register 400009; the simulator has not applied the
        // silenced write.
        EXPECT_EQ(s.device.registerMap().coil(3), false) << c.name;
        EXPECT_EQ(s.device.registerMap().holdingRegister(8), 0) << c.name;
    }
}

// A coupler power-cycled on the same port: the loss is told once, tries follow with a growing pause
// and a reconnect is accepted only when the coupler holds the same modules.
TEST(IoLinkWatch, ReconnectsToTheSameModulesAndStopsOnOthers) {
    // Both cases run the same power cycle; just the modules after it, the expected event and its
    // text differ.
    struct Case {
        const char* name;
        QStringList modulesAfter;
        IoLinkWatch::Event expected;
        const char* text; // pattern of the step's text
    };
    const std::vector<Case> cases = {
        {"same modules", kStation, IoLinkWatch::Event::reconnected, "^Reconnected after \\d+\\.\\d s$"},
        {"other modules",
         {"TK-102", "TK-206"},
         IoLinkWatch::Event::changed,
         "^Reconnected, but the modules are not the same: The device reports 2 module\\(s\\), the "
         "station has 8$"},
    };
    for (const Case& c : cases) {
        // Held by pointers because both are destroyed and created again in the middle of the test.
        auto device = std::make_unique<sim::SimCoupler>(kStation);
        device->logToStderr = false;
        auto server = std::make_unique<sim::SimServer>(*device);
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0));
        // Kept because the restarted simulator has to listen where the program will look for it.
        const quint16 port = server->port();
        Tarvek coupler;
        coupler.statusLimitMs = 500;
        ASSERT_EQ(runTask(runConnectSequence(coupler, QStringLiteral("127.0.0.1"), port, std::nullopt,
                                             [](const Notice&) {})),
                  ConnectOutcome::handedOver);
        IoLinkWatch link(coupler);
        // Short pauses, growing from 20 ms to at most 80 ms, keep the test quick.
        link.firstPauseMs = 20;
        link.maxPauseMs = 80;
        // The callback holds its own copy of link, while the test steps the original.
        coupler.onConnectionLost = [link](const QString& why) mutable { link.connectionLost(why); };
        EXPECT_EQ(runTask(link.step()).event, IoLinkWatch::Event::none) << c.name;

        // The server goes first because it refers to the device.
        server.reset(); // the coupler is switched off
        device.reset();
        // Declared outside the wait so that the step which ended it can be examined afterwards.
        IoLinkWatch::Step step;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            step = runTask(link.step());
            return step.event != IoLinkWatch::Event::none;
        })) << c.name;
        EXPECT_EQ(step.event, IoLinkWatch::Event::lost) << c.name;
        EXPECT_TRUE(step.text.startsWith(QStringLiteral("Connection lost: "))) << step.text.toStdString();
        EXPECT_TRUE(step.text.endsWith(QStringLiteral(" — retrying"))) << step.text.toStdString();
        EXPECT_FALSE(link.isUp());
        // Tries while it is off find nobody.
        ASSERT_TRUE(testsupport::waitUntil([&] {
            // The loss was already told, so each further step while the coupler is off must report
            // nothing. More than 200 ms of downtime leaves room for more than one try.
            EXPECT_EQ(runTask(link.step()).event, IoLinkWatch::Event::none);
            return link.downMs() > 200;
        })) << c.name;

        device = std::make_unique<sim::SimCoupler>(c.modulesAfter);
        device->logToStderr = false;
        server = std::make_unique<sim::SimServer>(*device);
        ASSERT_TRUE(server->listen(QHostAddress::LocalHost, port)) << c.name;
        ASSERT_TRUE(testsupport::waitUntil([&] {
            step = runTask(link.step());
            return step.event != IoLinkWatch::Event::none;
        })) << c.name;
        EXPECT_EQ(step.event, c.expected) << c.name << ": " << step.text.toStdString();
        EXPECT_TRUE(step.text.contains(QRegularExpression(QString::fromUtf8(c.text))))
            << step.text.toStdString();
        // With other modules the link must stay down and the connection must not be left open, so
        // no values are read from or written to the wrong station.
        EXPECT_EQ(link.isUp(), c.expected == IoLinkWatch::Event::reconnected) << c.name;
        EXPECT_EQ(coupler.isConnected, c.expected == IoLinkWatch::Event::reconnected) << c.name;
        // Stays true after a successful reconnect too.
        EXPECT_TRUE(link.everLost());
        // The coupler was declared before link and so outlives it; clearing the callback keeps a
        // connection that closes during cleanup from reporting to the watch.
        coupler.onConnectionLost = nullptr;
    }
}
