/*
 * Covers what the coupler exchanges about its slots: the ID list that creates them, the 720-byte
 * block with their settings, and the configuration run that uses both. Where a connection is
 * needed, a fake peer answers function 0x49 with a chosen ID list; the block tests need none and
 * pass the output of one coupler object to another. Note the two byte orders: the ID list is
 * big-endian, the IDs inside the configuration block are little-endian. The configuration tests
 * collect notices in a vector and check that a failure gives exactly one.
 */
#include "StationFixture.h"

#include "common/Errors.h"
#include "coupler/ConnectSequence.h"

#include "FakeTcpPeer.h"
#include "LogCapture.h"
#include "RunTask.h"

#include <gtest/gtest.h>

using namespace tarvek;
using testsupport::FakeTcpPeer;
using testsupport::runTask;

namespace {
// A coupler connected to a fake peer that answers 0x49 with the given list.
struct SlotPeer {
    // Declared before coupler, so that its port is known in the constructor and it is destroyed
    // after the coupler.
    FakeTcpPeer peer;
    Tarvek coupler;
    explicit SlotPeer(const QByteArray& idList) {
        peer.onData = [this, idList](const QByteArray& chunk) {
            // A Modbus TCP frame has a 7-byte header, so byte 7 is the function code. Other
            // requests get no answer.
            if (quint8(chunk[7]) == 0x49)
                peer.send(FakeTcpPeer::frame(0x49, idList));
        };
        coupler.ip = "127.0.0.1";
        coupler.port = peer.port();
    }
};

QByteArray recordFor(const Slot& slot) {
    return slot.getSlotCfg().generateIoCfgMsg();
}
} // namespace

TEST(SlotIds, TwoSlotExampleSkipsTheEmptyPosition) {
    // Twelve bytes make three IDs, the middle one zero. It creates no slot but is still logged,
    // and the slot index counts created slots, so TK-201 gets 2 and not 3.
    SlotPeer p(QByteArray::fromHex("04A000E8000000001404"
                                   "00ED"));
    testsupport::LogCapture log;
    runTask(p.coupler.pollSlotsIds());
    ASSERT_EQ(p.coupler.slots.size(), 2u);
    EXPECT_EQ(p.coupler.slots[0]->name(), "TK-101");
    EXPECT_EQ(p.coupler.slots[1]->name(), "TK-201");
    EXPECT_EQ(p.coupler.slots[0]->slotCfg.slotIndex, 1);
    EXPECT_EQ(p.coupler.slots[1]->slotCfg.slotIndex, 2);
    const QStringList ids = log.lines().filter(QStringLiteral("Slot ID: "));
    EXPECT_EQ(ids, (QStringList{"Slot ID: 4a000e8", "Slot ID: 0", "Slot ID: 140400ed"}));
    EXPECT_TRUE(log.contains("Set index 2 to slot TK-201"));
}

TEST(SlotIds, EmptyAndMalformedLists) {
    // An empty list is a valid answer. Five bytes do not divide into IDs, and nine IDs are one
    // more than the eight slots allowed.
    const struct {
        const char* name;
        QByteArray reply;
        bool fails;
    } cases[] = {
        {"empty", {}, false},
        {"not a multiple of 4", QByteArray::fromHex("04A000E800"), true},
        {"nine modules", QByteArray::fromHex("04A000E8").repeated(9), true},
    };
    for (const auto& c : cases) {
        SlotPeer p(c.reply);
        buildStation(p.coupler, {"TK-101"}); // whatever was there goes
        testsupport::LogCapture log;
        if (c.fails)
            EXPECT_THROW(runTask(p.coupler.pollSlotsIds()), TarvekException) << c.name;
        else
            runTask(p.coupler.pollSlotsIds());
        // The old slot is gone in the failing cases too, so after an exception the station is
        // empty rather than unchanged.
        EXPECT_TRUE(p.coupler.slots.empty()) << c.name;
        EXPECT_TRUE(log.lines().filter("Slot ID").isEmpty()) << c.name;
    }
}

TEST(SlotConfig, RecordsApplyByPositionIdAndLength) {
    Tarvek device; // what the coupler holds
    buildStation(device, {"TK-101", "TK-401", "TK-501"});
    // 0x0B is binary 1011: bits 0, 1 and 3.
    device.slots[1]->slotCfg.configData[0] = char(0x0B); // channels 1, 2, 4 enabled
    device.slots[2]->slotCfg.stopValues = QByteArray::fromHex("0fff0800000000000000000000000000");
    QByteArray block = device.generateIoSlotsCfgPayload();
    ASSERT_EQ(block.size(), 720);
    // The block holds 8 records of 90 bytes. Three slots fill the first 270, and the unused 450
    // stay zero.
    EXPECT_EQ(block.mid(270), QByteArray(450, '\0'));
    EXPECT_EQ(block.left(4).toHex(), QByteArray("e800a004")) << "IDs travel little-endian";

    Tarvek coupler;
    buildStation(coupler, {"TK-101", "TK-401", "TK-501"});
    coupler.applySlotConfig(block);
    EXPECT_EQ(coupler.slots[1]->slotCfg.configData, device.slots[1]->slotCfg.configData);
    EXPECT_EQ(coupler.slots[2]->slotCfg.stopValues, device.slots[2]->slotCfg.stopValues);
    // Writing the block again from the applied settings gives the same bytes, so nothing in it was
    // lost by the read.
    EXPECT_EQ(coupler.generateIoSlotsCfgPayload(), block);
}

TEST(SlotConfig, StopsQuietlyAtTheFirstRecordThatDoesNotFit) {
    Tarvek device;
    buildStation(device, {"TK-401", "TK-402", "TK-403"});
    // 0x22 marks the device's settings. The checks rely on a newly created slot having another
    // value in this byte.
    for (auto& s : device.slots)
        s->slotCfg.configData[1] = char(0x22);
    const QByteArray block = device.generateIoSlotsCfgPayload();

    // Only two slots attached: records 0 and 1 apply, record 2 stops the read.
    Tarvek two;
    buildStation(two, {"TK-401", "TK-402"});
    // A number a two-slot station never gives. A read that reached its end would set it back to 1.
    two.slots[0]->slotCfg.slotIndex = 7;
    testsupport::LogCapture log;
    two.applySlotConfig(block);
    EXPECT_EQ(quint8(two.slots[0]->slotCfg.configData[1]), 0x22);
    EXPECT_EQ(quint8(two.slots[1]->slotCfg.configData[1]), 0x22);
    EXPECT_EQ(two.slots[0]->slotCfg.slotIndex, 7) << "a stop skips the renumbering";

    // Another module in position 2: record 0 applies, the rest not.
    Tarvek other;
    buildStation(other, {"TK-401", "TK-405", "TK-403"});
    other.applySlotConfig(block);
    // Records are applied one at a time, so those before the mismatch keep their effect. Slot 3
    // would match its record but is no longer reached.
    EXPECT_EQ(quint8(other.slots[0]->slotCfg.configData[1]), 0x22);
    EXPECT_NE(quint8(other.slots[2]->slotCfg.configData[1]), 0x22);

    // A record with configBytes 0 (or 64) matches only a slot whose own configBytes is 0.
    QByteArray zeroLength = block;
    // Byte 9 of the first record holds its configBytes. As this record no longer matches, the read
    // stops before slot 2.
    zeroLength[9] = 0;
    Tarvek third;
    buildStation(third, {"TK-401", "TK-402", "TK-403"});
    third.applySlotConfig(zeroLength);
    EXPECT_NE(quint8(third.slots[1]->slotCfg.configData[1]), 0x22);
}

TEST(SlotConfig, StopValuesAllFfReadAsZeroAndShortRepliesChangeNothing) {
    Tarvek coupler;
    buildStation(coupler, {"TK-501"});
    QByteArray block(720, '\0');
    QByteArray record = recordFor(*coupler.slots[0]);
    // The stop values are the last 16 bytes of the 90-byte record, 74 to 89.
    record.replace(74, 16, QByteArray(16, char(0xFF)));
    block.replace(0, 90, record);
    // Filled with something other than zero, so that the zeros checked below must come from the
    // read.
    coupler.slots[0]->slotCfg.stopValues = QByteArray(16, 'x');
    coupler.applySlotConfig(block);
    EXPECT_EQ(coupler.slots[0]->slotCfg.stopValues, QByteArray(16, '\0'));

    coupler.slots[0]->slotCfg.stopValues = QByteArray(16, 'x');
    // One byte short of 720 is refused before any record is applied, so the slot keeps its x
    // bytes.
    EXPECT_THROW(coupler.applySlotConfig(block.left(719)), TarvekException);
    EXPECT_EQ(coupler.slots[0]->slotCfg.stopValues, QByteArray(16, 'x'));
}

TEST(Configure, UnreachableDeviceIsReportedAsAFailure) {
    quint16 port;
    {
        FakeTcpPeer probe;
        port = probe.port();
    }
    Tarvek coupler;
    coupler.ip = "127.0.0.1";
    coupler.port = port;
    buildStation(coupler, {"TK-101", "TK-401"});
    std::vector<Notice> notices;
    bool asked = false;
    // The lambda is a coroutine and reads its captures through the closure object, so ask has to
    // stay alive until the task has finished.
    auto ask = [&]() -> QCoro::Task<DhcpAnswer> {
        asked = true;
        co_return DhcpAnswer::continueWithDhcp;
    };
    const auto outcome =
        runTask(handleConfigureDevice(coupler, ask, [&](const Notice& n) { notices.push_back(n); }));
    EXPECT_EQ(outcome, ConfigureOutcome::failed);
    // The connection fails before the DHCP question is put to the user.
    EXPECT_FALSE(asked);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].color, NoticeColor::red);
    EXPECT_EQ(notices[0].text, "Failed to connect to device at 127.0.0.1");

    notices.clear();
    // Called directly, performConfiguration reports the unreachable device itself, again with a
    // single red notice.
    EXPECT_EQ(runTask(performConfiguration(coupler, [&](const Notice& n) { notices.push_back(n); })),
              ConfigureOutcome::failed);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].color, NoticeColor::red);
}

TEST(Configure, ASlotListOfNineModulesSendsNothing) {
    FakeTcpPeer peer;
    // Nine attached modules: more than a coupler takes, so the list is malformed.
    QByteArray nine;
    for (int i = 0; i < 9; ++i)
        nine += QByteArray::fromHex("04a000e8");
    peer.onData = [&](const QByteArray& chunk) {
        if (chunk.size() >= 8 && quint8(chunk[7]) == 0x49)
            peer.send(FakeTcpPeer::frame(0x49, nine));
    };
    Tarvek coupler;
    coupler.ip = "127.0.0.1";
    coupler.port = peer.port();
    buildStation(coupler, {"TK-101", "TK-401"});
    std::vector<Notice> notices;
    EXPECT_EQ(runTask(performConfiguration(coupler, [&](const Notice& n) { notices.push_back(n); })),
              ConfigureOutcome::failed);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].text.contains("Malformed slot ID list")) << notices[0].text.toStdString();
    // Gives further requests time to arrive before the received bytes are counted.
    testsupport::spinFor(50);
    EXPECT_EQ(peer.received().size(), 16) << "only the slot list request went out";
}
