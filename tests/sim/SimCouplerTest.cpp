// The simulated coupler's answers, request by request, without sockets.

#include "SimTestUtil.h"

#include "sim/SimCoupler.h"
#include "sim/SimStation.h"
#include "sim/SystemBlock.h"

#include "RunTask.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstring>

using namespace tarvek::sim;
using namespace simtest;
using testsupport::waitUntil;

namespace {

// Drives one device by calling handle() with a function code and the bytes after it. The helpers
// all go through request() and reduce the reply to what a test compares: the payload, the
// exception code (-1 for a normal answer) or register values.
struct Coupler {
    SimCoupler device;
    explicit Coupler(const QStringList& modules) : device(modules) { device.logToStderr = false; }

    SimCoupler::Reply request(int fc, const QByteArray& data = readRequest()) {
        return device.handle(quint8(fc), data);
    }
    QByteArray payload(int fc, const QByteArray& data = readRequest()) {
        return payloadOf(request(fc, data), fc);
    }
    int exception(int fc, const QByteArray& data = readRequest()) {
        return exceptionOf(request(fc, data), fc);
    }
    // Reads through function 3 and payload(), so it suits addresses that answer normally; a test
    // that expects a refusal uses exception(3, ...) instead.
    std::vector<int> holding(int address, int count) {
        return registersOf(payload(3, readRegisters(address, count)));
    }
    // Asks for the state by request, through function 0x57, whereas device.status() reads it
    // without one. The index needs a payload of at least one byte.
    int status() { return quint8(payload(0x57)[0]); }
};

// Slots 1 to 3 in this order. The byte offsets and module IDs in the tests below depend on both
// the order and the number of modules.
const QStringList kMustShow{QStringLiteral("TK-101"), QStringLiteral("TK-402"), QStringLiteral("TK-503")};
// The four-slot station whose register map the configurator documents.
const QStringList kMapStation{QStringLiteral("TK-101"), QStringLiteral("TK-202"), QStringLiteral("TK-401"),
                              QStringLiteral("TK-501")};

} // namespace

// A newly built coupler is already configured: its stored address table and I/O block equal those
// generated for its own modules, so the state is operationOk before anything has been written.
TEST(SimCoupler, AnswersTheCustomFunctionsOfAConfiguredStation) {
    Coupler c(kMustShow);
    // Four bytes per module in slot order, low byte first: 04 a0 00 e8 is the ID 0xE800A004 of
    // TK-101. The I/O block holds the same ID high byte first.
    EXPECT_EQ(c.payload(0x49).toHex(' '), QByteArray("04 a0 00 e8 34 60 55 f0 44 05 55 e8"));
    const QByteArray block = c.payload(0x51);
    // Asserted because the offsets below rely on this layout: port at 12, DHCP at 14, link-down
    // behaviour at 50, alias from 51.
    ASSERT_EQ(block.size(), 179);
    EXPECT_EQ(block.left(4).toHex(' '), QByteArray("7f 00 00 01"));
    EXPECT_EQ(block.mid(12, 2).toHex(' '), QByteArray("9c 13")); // 5020, low byte first
    EXPECT_EQ(block.mid(51, 7), QByteArray("TARVEK\0", 7));
    EXPECT_EQ(c.status(), SimCoupler::operationOk);
    // Register 200 is the watchdog time in milliseconds, 0 while it is off. Register 201 is the
    // state as a number; the tests here meet 1 (waiting for configuration), 2 (operation OK), 4
    // (watchdog reached) and 5 (slot mismatch).
    EXPECT_EQ(c.holding(200, 2), (std::vector<int>{0, 2}));
    c.device.setWatchdogMs(1500);
    EXPECT_EQ(c.holding(200, 2), (std::vector<int>{1500, 2}));

    EXPECT_EQ(c.payload(0x55), station::addressTableFor(c.device.modules()));
    EXPECT_EQ(c.payload(0x53), station::ioBlockFor(c.device.modules()));
}

TEST(SimCoupler, RefusesMalformedCustomRequests) {
    Coupler c(kMustShow);
    struct Case {
        int fc;
        QByteArray data;
        int code;
    };
    // The writes are probed just beside their exact sizes: 178 and 180 around 179 for 0x50, 719
    // for the 720 of 0x52, 481 for the 480 of 0x54. A page for 0x56 needs its nine header bytes,
    // so 8 are too few. Code 3 means bad data, code 1 an unknown function. 0x7F without data gets
    // 1, so an unknown function is not reported as a bad length.
    const std::vector<Case> cases{
        {0x49, QByteArray(), 3},          {0x51, QByteArray(9, '\0'), 3},   {0x53, QByteArray(7, '\0'), 3},
        {0x55, QByteArray(), 3},          {0x57, QByteArray(1, '\0'), 3},   {0x50, QByteArray(178, '\0'), 3},
        {0x50, QByteArray(180, '\0'), 3}, {0x52, QByteArray(719, '\0'), 3}, {0x54, QByteArray(481, '\0'), 3},
        {0x56, QByteArray(8, '\0'), 3},   {0x48, readRequest(), 1},         {0x58, readRequest(), 1},
        {0x07, readRequest(), 1},         {0x7F, QByteArray(), 1},
    };
    for (const Case& k : cases)
        EXPECT_EQ(c.exception(k.fc, k.data), k.code)
            << "function 0x" << std::hex << k.fc << " with " << std::dec << k.data.size() << " bytes";
    EXPECT_EQ(c.status(), SimCoupler::operationOk);
}

TEST(SimCoupler, StoresAWrittenSystemBlockButKeepsItsIdentity) {
    Coupler c(kMustShow);
    // The spy counts only signals emitted after it is created, so it has to exist before the first
    // write.
    QSignalSpy restarts(&c.device, &SimCoupler::networkRestart);
    SimSettings wanted = c.device.settings;
    wanted.alias = QStringLiteral("Line 4");
    wanted.connectionTimeoutMs = 5000;
    wanted.linkDownBehavior = 2;
    // The MAC and version are altered too, yet the write is acknowledged as a whole: the device
    // takes the alias, timeout and link-down behaviour and keeps its own values for these two.
    wanted.mac = QStringLiteral("aa:bb:cc:dd:ee:ff");
    wanted.versionMajor = 9;

    const auto reply = c.request(0x50, SystemBlock::encode(wanted));
    EXPECT_EQ(payloadOf(reply, 0x50).toHex(' '), QByteArray("00 01"));
    EXPECT_EQ(c.device.settings.alias, QStringLiteral("Line 4"));
    EXPECT_EQ(c.device.settings.connectionTimeoutMs, 5000u);
    EXPECT_EQ(c.device.settings.linkDownBehavior, 2);
    EXPECT_EQ(c.device.settings.mac, QStringLiteral("02:00:00:00:00:01"));
    EXPECT_EQ(c.device.settings.versionMajor, 1);
    EXPECT_EQ(restarts.count(), 0) << "the network settings did not change";

    // Starts again from what the device now holds, so that the port is the only difference and the
    // one restart can be put down to it.
    wanted = c.device.settings;
    wanted.port = 1502;
    c.request(0x50, SystemBlock::encode(wanted));
    EXPECT_EQ(c.device.settings.port, 1502);
    EXPECT_EQ(restarts.count(), 1);
}

// A block is taken whole or not at all: one value out of range gets exception 3, and the valid
// alias change beside it must not be stored either.
TEST(SimCoupler, RefusesSystemBlocksItCannotTake) {
    Coupler c(kMustShow);
    const QByteArray good = SystemBlock::encode(c.device.settings);
    struct Case {
        const char* name;
        int offset;
        int value;
    };
    for (const Case& k : {Case{"link-down 3", 50, 3}, Case{"DHCP 2", 14, 2}, Case{"port 0", 12, 0}}) {
        QByteArray bad = good;
        bad[k.offset] = char(k.value);
        // The port takes two bytes, low byte first. 5020 is 9c 13, so clearing byte 12 alone would
        // leave 0x1300, which is 4864 and not the port 0 this case needs.
        if (k.offset == 12)
            bad[13] = 0;
        bad[51] = 'X'; // would change the alias if it were taken
        EXPECT_EQ(c.exception(0x50, bad), 3) << k.name;
        EXPECT_EQ(c.device.settings.alias, QStringLiteral("TARVEK")) << k.name;
    }
}

// Two kinds of wrong table are kept apart. One that is well formed but does not fit the modules is
// acknowledged, stored and shown as a slot mismatch; one with an invalid field value gets
// exception 3 and leaves the stored table and state alone.
TEST(SimCoupler, AddressTableDecidesTheState) {
    Coupler c(kMustShow);
    const QByteArray matching = station::addressTableFor(c.device.modules());
    QSignalSpy restarts(&c.device, &SimCoupler::networkRestart);

    QByteArray otherModule = matching;
    otherModule[0] = char(0xE7); // slot 1 record names TK-106 instead of TK-101
    EXPECT_EQ(payloadOf(c.request(0x54, otherModule), 0x54).toHex(' '), QByteArray("00 01"));
    EXPECT_EQ(c.status(), SimCoupler::slotMismatch);
    EXPECT_EQ(c.exception(2, words({0, 1})), 2) << "no register map without a matching table";
    // The coupler's own registers still answer without a register map, so a client can read the
    // reason: state 5.
    EXPECT_EQ(c.holding(200, 2), (std::vector<int>{0, 5}));
    EXPECT_EQ(c.payload(0x55), otherModule) << "the device stores what it was sent";

    QByteArray beyondRack = matching;
    beyondRack[10] = 4; // first block claims slot 4 of three
    c.request(0x54, beyondRack);
    EXPECT_EQ(c.status(), SimCoupler::slotMismatch);

    c.request(0x54, matching);
    EXPECT_EQ(c.status(), SimCoupler::operationOk);

    QByteArray firstTwo = matching.left(16);
    // Zeros fill the table up to the 480 bytes function 0x54 insists on. They count as no entry,
    // which is why the all-zero table further down means waiting for configuration and not a
    // mismatch.
    firstTwo.append(QByteArray(480 - 16, '\0'));
    c.request(0x54, firstTwo);
    EXPECT_EQ(c.status(), SimCoupler::operationOk) << "a table may leave further modules out";

    c.request(0x54, QByteArray(480, '\0'));
    EXPECT_EQ(c.status(), SimCoupler::waitingConfig);

    // Puts the matching table back after the all-zero one, so that the checks below can tell
    // whether a refused table changed anything.
    c.request(0x54, matching);
    QByteArray badType = matching;
    badType[4] = 6;
    EXPECT_EQ(c.exception(0x54, badType), 3);
    QByteArray badTemp = matching;
    badTemp[5] = 3;
    EXPECT_EQ(c.exception(0x54, badTemp), 3);
    EXPECT_EQ(c.payload(0x55), matching) << "a refused table changes nothing";
    EXPECT_EQ(c.status(), SimCoupler::operationOk);
    EXPECT_EQ(restarts.count(), 0);
}

// Both start states can be reached without a request, through makeUnconfigured() and
// makeMismatched(). In the first, the address table and I/O block begin with ff bytes, and reading
// an input register gets exception 2 as there is no register map.
TEST(SimCoupler, StartsUnconfiguredOrMismatched) {
    Coupler unconfigured(kMustShow);
    unconfigured.device.makeUnconfigured();
    EXPECT_EQ(unconfigured.status(), SimCoupler::waitingConfig);
    EXPECT_EQ(unconfigured.payload(0x55).left(5).toHex(' '), QByteArray("ff ff ff ff 00"));
    EXPECT_EQ(unconfigured.payload(0x53).left(4).toHex(' '), QByteArray("ff ff ff ff"));
    EXPECT_EQ(unconfigured.holding(200, 2), (std::vector<int>{0, 1}));
    EXPECT_EQ(unconfigured.exception(4, words({0, 1})), 2);

    Coupler mismatched(kMustShow);
    mismatched.device.makeMismatched();
    EXPECT_EQ(mismatched.status(), SimCoupler::slotMismatch);
    const QByteArray table = mismatched.payload(0x55);
    // e800a004 is TK-101, the module really in slot 1, so the stored table has to name something
    // else there.
    EXPECT_NE(table.left(4), QByteArray::fromHex("e800a004"));
    EXPECT_NE(table, station::addressTableFor(mismatched.device.modules()));
    // Writing the table that matches the attached modules configures it.
    mismatched.request(0x54, station::addressTableFor(mismatched.device.modules()));
    EXPECT_EQ(mismatched.status(), SimCoupler::operationOk);
}

TEST(SimCoupler, IoBlockMustNameTheAttachedModules) {
    Coupler c(kMustShow);
    const QByteArray initial = c.payload(0x53);
    // Eight records of 90 bytes, one per slot, so slot n starts at (n - 1) * 90. Three modules
    // fill 270 bytes and the other 450 stay zero. Within a record the ID comes first and the 16
    // bytes of stop values start at offset 74.
    ASSERT_EQ(initial.size(), 720);
    EXPECT_EQ(initial.left(4).toHex(' '), QByteArray("e8 00 a0 04"));
    EXPECT_EQ(initial.mid(90 + 74, 16), QByteArray(16, char(0xFF))) << "no stop values stored";
    EXPECT_EQ(initial.mid(270, 450), QByteArray(450, '\0'));

    QByteArray changed = initial;
    // Configuration bytes may differ from the generated block, and the change is stored; only the
    // module IDs have to agree with the slots, as the two refusals below show.
    changed[90 + 11] = 0x07; // TK-402 configuration byte 2
    EXPECT_EQ(payloadOf(c.request(0x52, changed), 0x52).toHex(' '), QByteArray("00 01"));
    EXPECT_EQ(c.payload(0x53), changed);

    QByteArray wrongSlot = changed;
    wrongSlot.replace(90, 4, QByteArray::fromHex("e80000a0")); // TK-101's ID (wrong byte order) at slot 2
    EXPECT_EQ(c.exception(0x52, wrongSlot), 3);
    QByteArray extra = changed;
    extra.replace(270, 4, initial.left(4)); // a fourth record while three modules are attached
    EXPECT_EQ(c.exception(0x52, extra), 3);
    EXPECT_EQ(c.payload(0x53), changed);
}

TEST(SimCoupler, MapsRegistersAsTheAddressTableLaysThemOut) {
    Coupler c(kMapStation);
    struct Case {
        int fc;
        int address;
        int count;
        int code; // -1: answered
    };
    // Each table counts from 0: eight discrete inputs, eight coils, four input and four holding
    // registers, then twelve status bits at 1000 to 1011. A range must lie in one block, so 199 x
    // 2 and 201 x 2 are refused although they touch registers 200 and 201. A count of 0, above 125
    // registers or above 2000 bits gets 3 even where the address range is wrong as well. For 65535
    // x 2 the end is 65537; cut to 16 bits it would be 1 and seem to fit.
    const std::vector<Case> cases{
        {2, 0, 8, -1},  {2, 8, 1, 2},      {1, 0, 8, -1},   {1, 7, 2, 2},     {4, 0, 4, -1},
        {4, 0, 5, 2},   {3, 0, 4, -1},     {3, 4, 1, 2},    {3, 199, 2, 2},   {3, 200, 2, -1},
        {3, 201, 2, 2}, {2, 1000, 12, -1}, {2, 999, 1, 2},  {2, 1012, 1, 2},  {4, 1000, 1, 2},
        {3, 0, 0, 3},   {3, 0, 126, 3},    {2, 0, 2001, 3}, {1, 65535, 2, 2},
    };
    for (const Case& k : cases) {
        const auto reply = c.request(k.fc, words({k.address, k.count}));
        EXPECT_EQ(exceptionOf(reply, k.fc), k.code)
            << "function " << k.fc << " at " << k.address << " x " << k.count;
    }
    EXPECT_EQ(c.exception(3, words({0})), 3) << "short request";
    EXPECT_EQ(c.exception(3, words({0, 1, 2})), 3) << "long request";
}

TEST(SimCoupler, KeepsWrittenOutputs) {
    Coupler c(kMapStation);
    // 0xFF00 switches a coil on, and the answer repeats the request. Coil 3 then reads back as bit
    // 3 of the data byte, 0x08, after the byte count 1.
    EXPECT_EQ(c.payload(5, words({3, 0xFF00})), words({3, 0xFF00}));
    EXPECT_EQ(c.payload(1, words({0, 8})).toHex(' '), QByteArray("01 08"));
    // The lowest bit is the first coil: 0xA5 is 1010 0101, so coils 0, 2, 5 and 7 go on, and coil
    // 3 from the write before goes off.
    EXPECT_EQ(c.payload(15, words({0, 8}) + bytes({1, 0xA5})), words({0, 8}));
    EXPECT_EQ(c.payload(1, words({0, 8})).toHex(' '), QByteArray("01 a5"));

    EXPECT_EQ(c.payload(6, words({2, 4095})), words({2, 4095}));
    // Function 16 overwrites registers 0 and 1 only; the 4095 in register 2 has to survive it.
    EXPECT_EQ(c.payload(16, words({0, 2}) + bytes({4}) + words({10, 20})), words({0, 2}));
    EXPECT_EQ(c.holding(0, 4), (std::vector<int>{10, 20, 4095, 0}));

    struct Case {
        const char* name;
        int fc;
        QByteArray data;
        int code;
    };
    // Wrong values and byte counts get 3, wrong addresses 2. Coils 4 to 11 run past the eight that
    // exist, registers 2 to 4 past the four. The last case would set a valid watchdog time
    // together with the read-only state register, and must be refused without taking the first
    // half; the watchdog check after the loop proves it.
    const std::vector<Case> refused{
        {"coil value 0x1234", 5, words({0, 0x1234}), 3},
        {"unmapped coil", 5, words({8, 0xFF00}), 2},
        {"coil byte count", 15, words({0, 8}) + bytes({2, 1, 1}), 3},
        {"coils past the block", 15, words({4, 8}) + bytes({1, 0xFF}), 2},
        {"state register", 6, words({201, 2}), 2},
        {"watchdog below 100 ms", 6, words({200, 50}), 3},
        {"register byte count", 16, words({0, 2}) + bytes({3}) + words({1, 2}), 3},
        {"registers past the block", 16, words({2, 3}) + bytes({6}) + words({7, 7, 7}), 2},
        {"watchdog and state together", 16, words({200, 2}) + bytes({4}) + words({1000, 2}), 2},
    };
    for (const Case& k : refused)
        EXPECT_EQ(c.exception(k.fc, k.data), k.code) << k.name;
    EXPECT_EQ(c.holding(0, 4), (std::vector<int>{10, 20, 4095, 0})) << "refused writes change nothing";
    EXPECT_EQ(c.device.watchdogMs(), 0);
}

TEST(SimCoupler, InputsChangeWithTime) {
    // The register map takes the time in milliseconds as an argument, so the test compares two
    // moments without waiting.
    SimCoupler device(station::defaultModules());
    const RegisterMap& map = device.registerMap();
    // Default station: TK-403 holds input registers 0..7, TK-410 8..15 (floats), TK-601 16..19.
    const RegisterMap::Block* analog = map.find(RegisterMap::Table::inputRegisters, 0);
    const RegisterMap::Block* temperature = map.find(RegisterMap::Table::inputRegisters, 8);
    // The pointers are dereferenced next, so a block that was not found has to end the test here.
    ASSERT_TRUE(analog && temperature);
    EXPECT_EQ(analog->count, 8);
    EXPECT_EQ(temperature->tempOptions, 1);
    EXPECT_EQ(temperature->count, 8);

    for (int a = 0; a < 8; ++a) {
        const int early = map.inputRegister(a, 0);
        const int later = map.inputRegister(a, 2500);
        EXPECT_NE(early, later) << "register " << a;
        EXPECT_LE(later, 27648);
    }
    auto celsius = [&](qint64 t) {
        // A float fills two registers, high word first: 20.0 is 0x41A00000, read as 0x41A0 from
        // register 8 and 0x0000 from register 9. memcpy reinterprets the bits without breaking the
        // aliasing rules.
        const quint32 bits = quint32(map.inputRegister(8, t)) << 16 | map.inputRegister(9, t);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    };
    EXPECT_GT(celsius(0), 18.0f);
    EXPECT_LT(celsius(0), 25.0f);
    EXPECT_NE(celsius(0), celsius(5000));

    // Counts the inputs that differ instead of expecting it of all sixteen, since some may have
    // the same value at both moments.
    int changed = 0;
    for (int a = 0; a < 16; ++a)
        changed += map.discreteInput(a, 0) != map.discreteInput(a, 1000);
    EXPECT_GT(changed, 0);
    EXPECT_FALSE(map.discreteInput(1000, 0)) << "status bits of healthy modules are clear";
}

TEST(SimCoupler, WatchdogStopsTheRegisterExchangeAndAppliesTheLinkDownBehaviour) {
    Coupler c(kMapStation);
    // TK-501 in slot 4: stop values 0x0123 and 0x0456 for its first two outputs.
    QByteArray io = c.payload(0x53);
    // Two bytes per output, high byte first. The outputs without a stop value of their own get 0
    // here, not the ff bytes of an untouched block.
    QByteArray stops(16, '\0');
    stops.replace(0, 4, QByteArray::fromHex("01230456"));
    // Slot 4 starts at 3 * 90 = 270, so its stop values are at 344.
    io.replace(3 * 90 + 74, 16, stops);
    c.request(0x52, io);
    c.device.settings.linkDownBehavior = 2; // stopMode
    c.request(5, words({0, 0xFF00}));
    // Nine is neither a stop value nor zero, so the later reads show which outputs the watchdog
    // really changed: register 2 goes from 9 to its stop value 0.
    c.request(16, words({0, 3}) + bytes({6}) + words({9, 9, 9}));

    c.request(6, words({200, 100}));
    // waitUntil() lets the timer's event be delivered. The state is read from the device itself,
    // so the polling sends no requests while the watchdog runs.
    EXPECT_TRUE(waitUntil([&] { return c.device.status() == SimCoupler::wdtReached; }, 2000));
    EXPECT_EQ(c.holding(200, 2), (std::vector<int>{100, 4}));
    EXPECT_EQ(c.exception(3, words({0, 1})), 4) << "only the coupler's registers stay reachable";
    c.device.setWatchdogMs(0); // look at the outputs without the exchange stopped
    EXPECT_EQ(c.holding(0, 4), (std::vector<int>{0x0123, 0x0456, 0, 0}));
    EXPECT_EQ(c.payload(1, words({0, 1})).toHex(' '), QByteArray("01 01"))
        << "stop mode keeps discrete outputs";

    // Second round with behaviour 0, on the outputs the first left behind: coil 0 is still on and
    // two registers are not zero, so both kinds of output have something to lose.
    c.device.settings.linkDownBehavior = 0;
    c.request(6, words({200, 100}));
    EXPECT_TRUE(waitUntil([&] { return c.device.status() == SimCoupler::wdtReached; }, 2000));
    c.request(6, words({200, 0})); // any write of the watchdog register resumes operation
    EXPECT_EQ(c.device.status(), SimCoupler::operationOk);
    EXPECT_EQ(c.payload(1, words({0, 1})).toHex(' '), QByteArray("01 00")) << "disableOutputs";
    EXPECT_EQ(c.holding(0, 4), (std::vector<int>{0, 0, 0, 0}));
}

// Each frame starts the watchdog's time again. (A timeout is delivered only while events are
// processed, so none can slip in between the wait and the frame.)
TEST(SimCoupler, RequestsKeepTheWatchdogFromRunningOut) {
    Coupler c(kMapStation);
    constexpr int watchdogMs = 2000;
    constexpr int partRun = 1700; // the time left once part of it has run
    c.request(6, words({200, watchdogMs}));
    // Each round lets at least 300 of the 2000 ms pass, then expects more than 1700 to be left
    // again, which only a restarted timer can give. The second round shows that the restart works
    // more than once.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(waitUntil([&] { return c.device.watchdogRemainingMs() < partRun; }, 5000));
        c.device.noteActivity();
        EXPECT_GT(c.device.watchdogRemainingMs(), partRun);
        EXPECT_EQ(c.device.status(), SimCoupler::operationOk);
    }
}

TEST(SimCoupler, FactoryResetForgetsTheConfiguration) {
    Coupler c(kMustShow);
    // Gives the address and port the device is reached at. The reset must return to this port,
    // 15020, and not keep the written 1502.
    c.device.setReachableAt(QStringLiteral("127.0.0.1"), 15020);
    SimSettings changed = c.device.settings;
    changed.alias = QStringLiteral("Hall B");
    changed.connectionTimeoutMs = 1000;
    changed.linkDownBehavior = 1;
    changed.port = 1502;
    c.request(0x50, SystemBlock::encode(changed));
    // Created after the write, because the changed port announces a restart of its own; the single
    // signal counted below then belongs to the reset.
    QSignalSpy restarts(&c.device, &SimCoupler::networkRestart);

    c.device.restoreFactorySettings();
    EXPECT_EQ(c.device.settings.alias, QStringLiteral("TARVEK"));
    EXPECT_EQ(c.device.settings.connectionTimeoutMs, 30000u);
    EXPECT_EQ(c.device.settings.linkDownBehavior, 0);
    EXPECT_EQ(c.device.settings.port, 15020);
    EXPECT_EQ(c.device.status(), SimCoupler::waitingConfig);
    EXPECT_EQ(c.payload(0x55).left(4).toHex(' '), QByteArray("ff ff ff ff"));
    EXPECT_EQ(restarts.count(), 1);
}

// Faults apply per function code: 0x57 gives a reply marked silent, 0x51 the chosen exception,
// while 0x49 answers as usual. Assigning an empty SimFaults removes them all at once.
TEST(SimCoupler, FaultSwitchesSilenceOrRefuseAFunction) {
    Coupler c(kMustShow);
    c.device.faults.silent = {0x57};
    c.device.faults.exceptions[0x51] = 6;
    EXPECT_TRUE(c.request(0x57).silent);
    EXPECT_EQ(c.exception(0x51), 6);
    EXPECT_EQ(c.payload(0x49).size(), 12);
    c.device.faults = SimFaults{};
    EXPECT_EQ(c.status(), SimCoupler::operationOk);
}

TEST(SimCoupler, RefusesStationsThatCannotExist) {
    EXPECT_THROW(SimCoupler({QStringLiteral("TK-999")}), std::invalid_argument);
    // Nine modules are one more than the eight records an I/O block has room for.
    EXPECT_THROW(SimCoupler(QStringList(9, QStringLiteral("TK-101"))), std::invalid_argument);
    // The braces matter: with round brackets this line would declare a function. A station without
    // modules is allowed and waits for a configuration.
    Coupler empty{QStringList()};
    EXPECT_TRUE(empty.payload(0x49).isEmpty());
    EXPECT_EQ(empty.status(), SimCoupler::waitingConfig);
}

// ---- firmware pages ------------------------------------------------------------------------------

namespace {

// Builds an image with a header at 512 and a signature in its last ten bytes. The size must be at
// least 534, where the header ends. The filler repeats only after 256 bytes, so neighbouring pages
// differ and a swapped or doubled page shows up in a comparison.
QByteArray firmwareImage(int size) {
    QByteArray image(size, '\0');
    for (int i = 0; i < size; ++i)
        image[i] = char((i * 7) & 0xFF);
    // Version 1.2.0 follows the three letters, then the pre-release text. The literal is split
    // because a hex escape takes in all hex digits after it: joined, \x00 would swallow the "be"
    // of "beta".
    image.replace(512, 10,
                  QByteArray("TAR\x01\x02\x00"
                             "beta",
                             10));
    // Ends the text "beta"; without the zeros the filler bytes would follow it directly.
    image.replace(522, 12, QByteArray(12, '\0'));
    image.replace(size - 10, 10, QByteArray("TARVEK_SIG"));
    return image;
}

// Cuts one page out of the image and puts the nine-byte header before it: data length, image size,
// checksum, page number, page count, with the two-byte values low byte first. 1000 bytes make 5
// pages, the last with 40 bytes. The checksum is the sum of the data bytes modulo 256, and
// checksumDelta spoils it on purpose.
QByteArray packet(const QByteArray& image, int page, int checksumDelta = 0) {
    const int pages = int((image.size() + 239) / 240);
    const QByteArray data = image.mid(qsizetype(page) * 240, 240);
    int sum = 0;
    for (char ch : data)
        sum += quint8(ch);
    QByteArray p;
    auto u16 = [&](int v) { p.append(char(v & 0xFF)).append(char((v >> 8) & 0xFF)); };
    u16(int(data.size()));
    // The field has 16 bits, so only the low part of the size is sent.
    u16(int(image.size() & 0xFFFF));
    p.append(char((sum + checksumDelta) & 0xFF));
    u16(page);
    u16(pages);
    return p + data;
}

// An accepted page is answered with 00 01 and a refused one with 00 00, so the second byte
// decides. A payload shorter than two bytes counts as not acknowledged.
bool acked(const SimCoupler::Reply& r) {
    const QByteArray p = payloadOf(r, 0x56);
    return p.size() >= 2 && p[1] != 0;
}

} // namespace

TEST(SimCoupler, AssemblesAFirmwareImageFromItsPages) {
    QTemporaryDir dir;
    Coupler c(kMustShow);
    c.device.firmwareOutPath = dir.filePath(QStringLiteral("image.bin"));
    QSignalSpy received(&c.device, &SimCoupler::firmwareImageReceived);
    const QByteArray image = firmwareImage(1000);

    for (int page = 0; page < 5; ++page) {
        EXPECT_TRUE(acked(c.request(0x56, packet(image, page)))) << "page " << page;
        // The repeat must not be appended a second time, or the file below would be 240 bytes too
        // long.
        if (page == 2) {
            EXPECT_TRUE(acked(c.request(0x56, packet(image, page))))
                << "a repeated page is acknowledged again";
        }
    }
    QFile file(c.device.firmwareOutPath);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), image);
    EXPECT_EQ(received.count(), 1);
    // The version is taken from the header inside the image, bytes 1, 2, 0 and then "beta", once
    // the last page has arrived.
    EXPECT_EQ(c.device.settings.versionMinor, 2);
    EXPECT_EQ(c.device.settings.preRelease, QStringLiteral("beta"));
}

TEST(SimCoupler, RefusesFirmwarePagesThatDoNotFit) {
    const QByteArray image = firmwareImage(1000);
    struct Case {
        const char* name;
        std::vector<QByteArray> before;
        QByteArray page;
    };
    QByteArray shortPage = packet(image, 1);
    shortPage.replace(0, 2, QByteArray("\x64\x00", 2)); // 100 data bytes on a middle page
    shortPage.truncate(9 + 100);
    shortPage[4] = char(0);
    {
        // The checksum is worked out again for the 100 bytes left, so that the length alone is
        // wrong and the page is not refused for its sum.
        int sum = 0;
        for (char ch : shortPage.mid(9))
            sum += quint8(ch);
        shortPage[4] = char(sum & 0xFF);
    }
    QByteArray wrongTotal = packet(image, 4);
    // 1000 is 0x03E8, sent as e8 03, so e9 makes it 1001. The checksum covers only the data and
    // still holds.
    wrongTotal[2] = char(0xE9); // total 1001 while the pages add up to 1000

    const std::vector<Case> cases{
        {"bad checksum", {}, packet(image, 0, 1)},
        {"no transfer started", {}, packet(image, 1)},
        {"page skipped", {packet(image, 0)}, packet(image, 2)},
        {"short middle page", {packet(image, 0)}, shortPage},
        {"pages add up to another length",
         {packet(image, 0), packet(image, 1), packet(image, 2), packet(image, 3)},
         wrongTotal},
    };
    for (const Case& k : cases) {
        // A new device for each case, so that no transfer begun by the case before can affect the
        // answer.
        Coupler c(kMustShow);
        for (const QByteArray& p : k.before)
            ASSERT_TRUE(acked(c.request(0x56, p))) << k.name;
        const auto reply = c.request(0x56, k.page);
        EXPECT_EQ(payloadOf(reply, 0x56).toHex(' '), QByteArray("00 00")) << k.name;
    }

    Coupler c(kMustShow);
    QByteArray lying = packet(image, 0);
    // A length that contradicts the bytes received is a malformed request and gets exception 3,
    // unlike the pages above, which are answered normally with 00 00.
    lying.chop(1); // announces 240 data bytes, carries 239
    EXPECT_EQ(c.exception(0x56, lying), 3);
}

TEST(SimCoupler, NackFaultRefusesAPageSoManyTimes) {
    Coupler c(kMustShow);
    // Page 1 is refused twice and then accepted. The refusals must not end the transfer: the third
    // try and page 2 continue it, and the assembled image is complete.
    c.device.faults.nacks[1] = 2;
    const QByteArray image = firmwareImage(600);
    EXPECT_TRUE(acked(c.request(0x56, packet(image, 0))));
    EXPECT_FALSE(acked(c.request(0x56, packet(image, 1))));
    EXPECT_FALSE(acked(c.request(0x56, packet(image, 1))));
    EXPECT_TRUE(acked(c.request(0x56, packet(image, 1))));
    EXPECT_TRUE(acked(c.request(0x56, packet(image, 2))));
    EXPECT_EQ(c.device.firmwareImage(), image);
}

TEST(SimCoupler, AnImageThatCannotBeWrittenIsNotAcknowledged) {
    QTemporaryDir dir;
    Coupler c(kMustShow);
    c.device.firmwareOutPath = dir.filePath(QStringLiteral("missing/dir/image.bin"));
    // 534 bytes make three pages of 240, 240 and 54. The file is written with the last one, so the
    // missing directory is noticed only there.
    const QByteArray image = firmwareImage(534);
    EXPECT_TRUE(acked(c.request(0x56, packet(image, 0))));
    EXPECT_TRUE(acked(c.request(0x56, packet(image, 1))));
    EXPECT_FALSE(acked(c.request(0x56, packet(image, 2))));
    EXPECT_FALSE(acked(c.request(0x56, packet(image, 2)))) << "the retry must not be acknowledged either";
    // With a usable path the same last page succeeds, so the pages collected before must outlast
    // the failed attempts.
    c.device.firmwareOutPath = dir.filePath(QStringLiteral("image.bin"));
    EXPECT_TRUE(acked(c.request(0x56, packet(image, 2))));
    EXPECT_TRUE(QFile::exists(c.device.firmwareOutPath));
}
