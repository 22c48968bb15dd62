// The connect sequence and the configure flow against the simulated coupler on 127.0.0.1.

#include "coupler/ConnectSequence.h"
#include "modules/CreateSlot.h"
#include "sim/SimCoupler.h"
#include "sim/SimServer.h"

#include "RunTask.h"

#include <gtest/gtest.h>

using namespace tarvek;
using testsupport::runTask;

namespace {
// Runs the connect sequence and the configure flow against a simulated device and checks both
// ends: what the Tarvek object holds afterwards and which requests the device logged. Station
// joins the two: its constructor starts the server, connect() fills the coupler and collects
// notices, and asked() searches the logged lines. Tests alter the device before connect(), so that
// the sequence meets the altered state. The configure tests go on from the coupler that connect()
// filled, or add slots by hand when these must differ from the device's own list.
struct Station {
    sim::SimCoupler device;
    // Members are built in order of declaration, so the device exists before the server is given
    // it, and it is destroyed after the server.
    sim::SimServer server{device};
    Tarvek coupler;
    QStringList requests;
    std::vector<Notice> notices;

    explicit Station(const QStringList& modules) : device(modules) {
        device.logToStderr = false;
        QObject::connect(&device, &sim::SimCoupler::lineLogged, [this](const QString& l) { requests << l; });
        // Port 0 lets the system pick a free port, which connect() then gets from server.port().
        // ASSERT_TRUE would not compile here, because it returns a value and this is a
        // constructor.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
        coupler.statusLimitMs = 500;
    }
    ConnectOutcome connect() {
        return runTask(runConnectSequence(coupler, QStringLiteral("127.0.0.1"), server.port(), std::nullopt,
                                          [this](const Notice& n) { notices.push_back(n); }));
    }
    // Pads the code to two lower-case hex digits and searches for it between spaces, so 0x49
    // becomes " 0x49 " and cannot match part of a longer word. A hit means the request was logged
    // at least once; count and order are not checked.
    bool asked(int functionCode) const {
        return !requests.filter(QStringLiteral(" 0x%1 ").arg(functionCode, 2, 16, QLatin1Char('0')))
                    .isEmpty();
    }
};

QStringList names(const Tarvek& coupler) {
    QStringList out;
    for (const auto& s : coupler.slots)
        out << s->name();
    return out;
}
} // namespace

TEST(ConnectSequence, ConfiguredStationIsReadWhole) {
    Station s({"TK-101", "TK-202", "TK-401", "TK-501"});
    s.device.settings.alias = "Press line 3";
    ASSERT_EQ(s.connect(), ConnectOutcome::handedOver);
    // The text after << is evaluated only when the check fails, so front() is not called on an
    // empty vector.
    EXPECT_TRUE(s.notices.empty()) << s.notices.front().text.toStdString();
    EXPECT_EQ(s.coupler.status, TarvekStatus::operationOk);
    EXPECT_EQ(s.coupler.alias, "Press line 3");
    EXPECT_EQ(names(s.coupler), (QStringList{"TK-101", "TK-202", "TK-401", "TK-501"}));
    for (int fc : {0x57, 0x49, 0x55, 0x53, 0x51})
        EXPECT_TRUE(s.asked(fc)) << std::hex << fc;

    const auto& slots = s.coupler.slots;
    EXPECT_EQ(slots[0]->slotMapDescriptor[0].posStart, 0);
    EXPECT_EQ(slots[0]->slotMapDescriptor[0].regAmount, 8);
    // Start addresses are counted per register type: these coils begin at 0 again although the
    // module before them already has 8 registers from 0.
    EXPECT_EQ(slots[1]->slotMapDescriptor[0].regType, MbRegTypes::coil);
    EXPECT_EQ(slots[1]->slotMapDescriptor[0].posStart, 0);
    EXPECT_EQ(slots[2]->slotMapDescriptor[0].regType, MbRegTypes::input);
    EXPECT_EQ(slots[2]->slotMapDescriptor[0].posStart, 0);
    EXPECT_EQ(slots[2]->slotMapDescriptor.back().posStart, 1000);
    EXPECT_EQ(slots[3]->slotMapDescriptor[0].regType, MbRegTypes::holding);
    // The last blocks of the two analog slots share one count that starts at 1000, so this one
    // begins ten addresses after the one in slots[2].
    EXPECT_EQ(slots[3]->slotMapDescriptor.back().posStart, 1010);
}

TEST(ConnectSequence, UnconfiguredAndMismatchedStationsSkipTheTwoReads) {
    {
        Station s({"TK-101", "TK-401"});
        s.device.makeUnconfigured();
        ASSERT_EQ(s.connect(), ConnectOutcome::handedOver);
        EXPECT_EQ(s.coupler.status, TarvekStatus::waitingConfig);
        // Waiting for a configuration raises no notice, while the mismatch below raises one; both
        // still end in handedOver.
        EXPECT_TRUE(s.notices.empty());
        EXPECT_FALSE(s.asked(0x55));
        EXPECT_FALSE(s.asked(0x53));
        EXPECT_TRUE(s.asked(0x51)) << "the system block is still read";
        EXPECT_EQ(s.coupler.slots.size(), 2u);
    }
    {
        Station s({"TK-101", "TK-401"});
        s.device.makeMismatched();
        ASSERT_EQ(s.connect(), ConnectOutcome::handedOver);
        EXPECT_EQ(s.coupler.status, TarvekStatus::slotMismatch);
        ASSERT_EQ(s.notices.size(), 1u);
        EXPECT_EQ(s.notices[0], (Notice{"Module configuration mismatch detected", NoticeColor::orange, 4}));
        EXPECT_FALSE(s.asked(0x55));
        EXPECT_FALSE(s.asked(0x53));
    }
}

TEST(ConnectSequence, UnreachableAddressStopsWithANotice) {
    quint16 port;
    {
        // Listening once yields a port number that was free a moment ago. The probe closes at the
        // end of the scope, so nothing listens there when the connect is tried.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        port = probe.serverPort();
    }
    Tarvek coupler;
    std::vector<Notice> notices;
    const auto outcome = runTask(runConnectSequence(coupler, "127.0.0.1", port, std::nullopt,
                                                    [&](const Notice& n) { notices.push_back(n); }));
    EXPECT_EQ(outcome, ConnectOutcome::notConnected);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], (Notice{"Failed to connect to device at 127.0.0.1", NoticeColor::red, 2}));
}

TEST(Configure, WritesBlocksTheDeviceReportsBackAndBecomesOperational) {
    Station s({"TK-101", "TK-202", "TK-403", "TK-503", "TK-601"});
    s.device.makeUnconfigured();
    ASSERT_EQ(s.connect(), ConnectOutcome::handedOver);
    ASSERT_EQ(s.coupler.status, TarvekStatus::waitingConfig);
    // Both edits come after the connect, so the blocks compared below must be built from the
    // coupler's present state, not from what was read earlier.
    s.coupler.slots[2]->slotCfg.configData[0] = char(0x3C);
    // 32 hex digits make 16 bytes.
    s.coupler.slots[3]->slotCfg.stopValues = QByteArray::fromHex("0fff0000080000000000000000000000");

    bool asked = false;
    // A lambda coroutine reaches its captures through the lambda object, so that object must live
    // until the task ends. As a local it does, since runTask() returns only with the outcome.
    auto ask = [&]() -> QCoro::Task<DhcpAnswer> {
        asked = true;
        co_return DhcpAnswer::continueWithDhcp;
    };
    const auto outcome =
        runTask(handleConfigureDevice(s.coupler, ask, [&](const Notice& n) { s.notices.push_back(n); }));
    ASSERT_EQ(outcome, ConfigureOutcome::sent);
    EXPECT_FALSE(asked) << "the simulated coupler has a static address";
    ASSERT_FALSE(s.notices.empty());
    // Only the last notice is fixed; the flow may report progress before it.
    EXPECT_EQ(s.notices.back(), (Notice{"Configuration sent successfully", NoticeColor::green, 3}));
    // The payloads are generated again after the flow and compared with the bytes the device
    // stored, so a block damaged on the way would show up here.
    EXPECT_EQ(s.device.ioBlock(), s.coupler.generateIoSlotsCfgPayload());
    EXPECT_EQ(s.device.addressTable(), s.coupler.generateMbDescriptorPayload());
    EXPECT_EQ(s.coupler.status, TarvekStatus::operationOk);

    // Read back by a fresh connect: the same blocks, byte for byte.
    Tarvek again;
    std::vector<Notice> notices;
    ASSERT_EQ(runTask(runConnectSequence(again, "127.0.0.1", s.server.port(), std::nullopt,
                                         [&](const Notice& n) { notices.push_back(n); })),
              ConnectOutcome::handedOver);
    EXPECT_TRUE(notices.empty());
    again.updateStatusBitDescIndex(); // as the configure flow does before it writes
    // Closes the circle: device bytes are parsed into a new object and generated again, so any
    // field that the reading side drops makes the blocks differ.
    EXPECT_EQ(again.generateIoSlotsCfgPayload(), s.device.ioBlock());
    EXPECT_EQ(again.generateMbDescriptorPayload(), s.device.addressTable());
}

TEST(Configure, DhcpQuestionDecidesWhetherAnythingIsSent) {
    const struct {
        DhcpAnswer answer;
        ConfigureOutcome outcome;
    } cases[] = {{DhcpAnswer::configureStaticIp, ConfigureOutcome::openSystemConfig},
                 {DhcpAnswer::dismissed, ConfigureOutcome::cancelled},
                 {DhcpAnswer::continueWithDhcp, ConfigureOutcome::sent}};
    // Each case gets a new Station, because a configuration sent in one case would change the
    // device for the next.
    for (const auto& c : cases) {
        Station s({"TK-101"});
        s.device.settings.dhcp = true;
        s.device.makeUnconfigured();
        ASSERT_EQ(s.connect(), ConnectOutcome::handedOver);
        auto ask = [answer = c.answer]() -> QCoro::Task<DhcpAnswer> { co_return answer; };
        // Forgets the requests of the connect, so asked() below sees only what the configure flow
        // sends.
        s.requests.clear();
        EXPECT_EQ(runTask(handleConfigureDevice(s.coupler, ask, [](const Notice&) {})), c.outcome);
        // Both writes, 0x52 and 0x54, must appear when the outcome is sent, and neither may appear
        // for the other two answers.
        EXPECT_EQ(s.asked(0x52), c.outcome == ConfigureOutcome::sent);
        EXPECT_EQ(s.asked(0x54), c.outcome == ConfigureOutcome::sent);
    }
}

TEST(Configure, NothingIsWrittenUnlessTheDevicesModuleListIsReadAndMatches) {
    // Slots built without the device (as after a failed slot read, or offline from a file).
    struct Case {
        const char* name;
        QStringList deviceModules;
        QStringList stationModules;
        int exceptionOn49; // 0: none
        const char* noticeHas;
    };
    // The second case differs at index 1, TK-202 against TK-401, and the notice counts slots from
    // 1, hence "Slot 2". The last two cases differ only in length, one in each direction.
    const Case cases[] = {
        {"refused slot list", {"TK-101", "TK-202"}, {"TK-101", "TK-202"}, 1, "could not be read"},
        {"other module", {"TK-101", "TK-202"}, {"TK-101", "TK-401"}, 0, "Slot 2: the device has module"},
        {"fewer modules",
         {"TK-101"},
         {"TK-101", "TK-202"},
         0,
         "The device has 1 module(s), the configuration 2"},
        {"more modules",
         {"TK-101", "TK-202", "TK-401"},
         {"TK-101", "TK-202"},
         0,
         "The device has 3 module(s)"},
    };
    for (const Case& c : cases) {
        Station s(c.deviceModules);
        if (c.exceptionOn49)
            s.device.faults.exceptions[0x49] = c.exceptionOn49;
        // No connect runs in this test, so the address that performConfiguration() needs is filled
        // in by hand.
        s.coupler.ip = QStringLiteral("127.0.0.1");
        s.coupler.port = s.server.port();
        for (const QString& code : c.stationModules)
            s.coupler.addSlot(CreateSlot::createSlotByCode(code));
        // Slots added by hand have no addresses yet; these two calls prepare the descriptors as a
        // station needs them before it is configured.
        s.coupler.updateStatusBitDescriptors();
        s.coupler.updateMbSlotsDescriptors();
        const auto outcome =
            runTask(performConfiguration(s.coupler, [&](const Notice& n) { s.notices.push_back(n); }));
        EXPECT_EQ(outcome, ConfigureOutcome::failed) << c.name;
        EXPECT_TRUE(s.asked(0x49)) << c.name;
        // The refusal must come before the first write, so that a failed check leaves the device's
        // configuration untouched.
        EXPECT_FALSE(s.asked(0x52)) << c.name;
        EXPECT_FALSE(s.asked(0x54)) << c.name;
        ASSERT_EQ(s.notices.size(), 1u) << c.name;
        EXPECT_EQ(s.notices[0].color, NoticeColor::red);
        EXPECT_TRUE(s.notices[0].text.startsWith("Error checking device configuration: Exception: "))
            << c.name;
        EXPECT_TRUE(s.notices[0].text.contains(c.noticeHas)) << s.notices[0].text.toStdString();
    }
}
