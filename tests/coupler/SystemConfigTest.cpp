/*
 * Pins down the 179-byte system configuration block: the offset and byte order of its fields, how
 * odd content is read, what is refused, and the exchange with a device. generateParsedSystemConfig
 * writes the block from the coupler's fields and applySystemConfig reads one back, so most tests
 * feed the output of the first into the second, sometimes after changing a few bytes. The last
 * test sends both directions through a fake peer, with function 0x51 for reading and 0x50 for
 * writing.
 */
#include "coupler/Tarvek.h"

#include "FakeTcpPeer.h"
#include "LogCapture.h"
#include "RunTask.h"
#include "common/Errors.h"

#include <gtest/gtest.h>

using namespace tarvek;
using testsupport::FakeTcpPeer;
using testsupport::runTask;

namespace {
QByteArray defaultBlock() {
    Tarvek coupler;
    return coupler.generateParsedSystemConfig();
}
} // namespace

TEST(SystemConfig, InitialFieldsGiveTheDefaultBlock) {
    const QByteArray b = defaultBlock();
    ASSERT_EQ(b.size(), 179);
    // Three addresses of 4 bytes in reading order, then the port low byte first (f6 01 is 0x01F6 =
    // 502), the DHCP flag and one byte for each version number.
    EXPECT_EQ(b.left(18).toHex(), QByteArray("c0a800b0fffff800c0a80001f60100010000"));
    EXPECT_EQ(b.mid(18, 5), QByteArray("alpha"));
    EXPECT_EQ(b.mid(23, 26), QByteArray(26, '\0'));
    EXPECT_EQ(b[50], 0);
    EXPECT_EQ(b.mid(51, 6), QByteArray("TARVEK"));
    EXPECT_EQ(b.mid(57, 26), QByteArray(26, '\0'));
    EXPECT_EQ(b.mid(83, 6), QByteArray(6, '\0'));
    // Milliseconds, low byte first: 0x00007530 is 30000.
    EXPECT_EQ(b.mid(91, 4).toHex(), QByteArray("30750000"));
    EXPECT_EQ(b.mid(95), QByteArray(84, '\0'));
}

TEST(SystemConfig, RoundTripThroughTheBlock) {
    Tarvek a;
    a.ip = "198.18.2.3";
    a.subnet = "255.255.0.0";
    a.gateway = "198.18.0.1";
    a.port = 1502;
    a.dhcp = 1;
    a.versionMajor = 3;
    a.versionMinor = 14;
    // Larger than 127, so the single version byte has to be read as unsigned to come back right.
    a.versionPatch = 159;
    a.preRelease = "rc1";
    a.linkDownBehavior = LinkDownBehavior::stopMode;
    a.alias = "Line 4 / Station 12";
    a.mac = "02:ab:cd:ef:00:9f";
    // Needs three of the four timeout bytes (0x12D450), so a wrong byte order would show.
    a.connectionTimeoutMs = 1234000;
    Tarvek b;
    b.applySystemConfig(a.generateParsedSystemConfig());
    EXPECT_EQ(b.ip, a.ip);
    EXPECT_EQ(b.subnet, a.subnet);
    EXPECT_EQ(b.gateway, a.gateway);
    EXPECT_EQ(b.port, 1502);
    EXPECT_EQ(b.dhcp, 1);
    EXPECT_EQ(b.versionMajor, 3);
    EXPECT_EQ(b.versionMinor, 14);
    EXPECT_EQ(b.versionPatch, 159);
    EXPECT_EQ(b.preRelease, "rc1");
    EXPECT_EQ(b.linkDownBehavior, LinkDownBehavior::stopMode);
    EXPECT_EQ(b.alias, a.alias);
    EXPECT_EQ(b.mac, a.mac);
    EXPECT_EQ(b.connectionTimeoutMs, 1234000);
}

TEST(SystemConfig, ReadingEdgeCases) {
    QByteArray base = defaultBlock();
    // 31 alias bytes without a zero leave TARVEK in place, while 31 zeros give an empty alias. In
    // the pre-release text an inner zero is dropped and does not end the text: a, 0, b reads as
    // "ab". An unknown link-down byte falls back to disableOutputs with a warning, and bytes after
    // the 179th are ignored.
    const struct {
        const char* name;
        std::function<void(QByteArray&)> edit;
        std::function<void(const Tarvek&)> check;
        const char* logLine;
    } cases[] = {
        {"alias without zero", [](QByteArray& b) { b.replace(51, 31, QByteArray(31, 'Q')); },
         [](const Tarvek& t) { EXPECT_EQ(t.alias, "TARVEK"); }, "Device alias: 'TARVEK' (offset 51)"},
        {"alias all zero", [](QByteArray& b) { b.replace(51, 31, QByteArray(31, '\0')); },
         [](const Tarvek& t) { EXPECT_EQ(t.alias, ""); },
         "Alias raw bytes: 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 "
         "00 00 00 00"},
        {"link-down byte 7", [](QByteArray& b) { b[50] = 7; },
         [](const Tarvek& t) { EXPECT_EQ(t.linkDownBehavior, LinkDownBehavior::disableOutputs); },
         "Warning: Invalid value for LinkDownBehavior: 0x7"},
        {"pre-release with an inner zero",
         [](QByteArray& b) { b.replace(18, 31, QByteArray("a\0b", 3) + QByteArray(28, '\0')); },
         [](const Tarvek& t) { EXPECT_EQ(t.preRelease, "ab"); }, "Pre-release identifier: 'ab' (offset 18)"},
        {"reserved bytes",
         [](QByteArray& b) {
             // Offsets in the warning count from the start of the reserved area at 95, so bytes 95
             // and 102 are reported as 0 and 7.
             b[95] = 1;
             b[102] = 9;
         },
         [](const Tarvek&) {}, "Warning: Non-zero values found in reserved memory at offsets: [0, 7]"},
        {"timeout 1000 ms", [](QByteArray& b) { b.replace(91, 4, QByteArray::fromHex("e8030000")); },
         [](const Tarvek& t) { EXPECT_EQ(t.connectionTimeoutMs, 1000); },
         "Connection timeout: 1000ms (1 seconds)"},
        {"longer reply", [](QByteArray& b) { b.append("extra"); },
         [](const Tarvek& t) { EXPECT_EQ(t.alias, "TARVEK"); }, "MAC Address: 00:00:00:00:00:00"},
    };
    for (const auto& c : cases) {
        // Each case edits its own copy, so changes do not carry over to the next one.
        QByteArray block = base;
        c.edit(block);
        Tarvek t;
        testsupport::LogCapture log;
        t.applySystemConfig(block);
        c.check(t);
        EXPECT_TRUE(log.contains(QString::fromLatin1(c.logLine))) << c.name << "\n"
                                                                  << log.lines().join('\n').toStdString();
    }
}

TEST(SystemConfig, ShortReplyChangesNothing) {
    Tarvek t;
    t.alias = "keep";
    QByteArray block = defaultBlock();
    block[0] = 10;
    EXPECT_THROW(t.applySystemConfig(block.left(178)), TarvekException);
    EXPECT_EQ(t.ip, "192.168.0.176");
    EXPECT_EQ(t.alias, "keep");
}

TEST(SystemConfig, TimeoutSetterClamps) {
    Tarvek t;
    t.connectionTimeoutSec(40000);
    // The upper limit is 36000 seconds, ten hours; negative values become 0.
    EXPECT_EQ(t.connectionTimeoutMs, 36000000);
    t.connectionTimeoutSec(-5);
    EXPECT_EQ(t.connectionTimeoutMs, 0);
    t.connectionTimeoutSec(45);
    EXPECT_EQ(t.connectionTimeoutMs, 45000);
}

TEST(SystemConfig, TextLongerThanItsFieldOrBadNumbersAreRefused) {
    // Text fields take 31 characters, so 32 are refused rather than cut. Addresses need four
    // numeric parts, and the MAC needs hex digits.
    const std::function<void(Tarvek&)> edits[] = {
        [](Tarvek& t) { t.alias = QString(32, 'x'); },
        [](Tarvek& t) { t.preRelease = QString(32, 'x'); },
        [](Tarvek& t) { t.ip = "10.0.0"; },
        [](Tarvek& t) { t.subnet = "255.255.x.0"; },
        [](Tarvek& t) { t.mac = "00:11:22:33:44:zz"; },
    };
    for (const auto& edit : edits) {
        Tarvek t;
        edit(t);
        EXPECT_THROW(t.generateParsedSystemConfig(), TarvekException);
    }
    Tarvek fits;
    fits.alias = QString(31, 'x');
    // The longest alias fills bytes 51 to 81, and byte 82 remains zero.
    EXPECT_EQ(fits.generateParsedSystemConfig().mid(51, 32), QByteArray(31, 'x') + QByteArray(1, '\0'));
}

TEST(SystemConfig, ReadAndWriteOverTheWire) {
    FakeTcpPeer peer;
    Tarvek source;
    source.alias = "from device";
    const QByteArray deviceBlock = source.generateParsedSystemConfig();
    // The device answers a read with its whole block and a write with a single byte of 1.
    peer.onData = [&](const QByteArray& chunk) {
        const int fc = quint8(chunk[7]);
        if (fc == 0x51)
            peer.send(FakeTcpPeer::frame(0x51, deviceBlock));
        else if (fc == 0x50)
            peer.send(FakeTcpPeer::frame(0x50, QByteArray(1, 1)));
    };
    Tarvek t;
    t.ip = "127.0.0.1";
    t.port = peer.port();
    runTask(t.getSystemConfig());
    EXPECT_EQ(t.alias, "from device");
    // Reading overwrites the address that was used to connect, because the block carries the
    // device's own IP field.
    EXPECT_EQ(t.ip, "192.168.0.176") << "the fields take what the block states";

    t.ip = "127.0.0.1"; // the open connection is reused
    t.alias = "renamed";
    peer.clearReceived();
    testsupport::LogCapture log;
    runTask(t.setSystemConfig());
    const QByteArray sent = peer.received();
    // Seven header bytes and the function code come before the block, hence the 8 added to the
    // offsets here.
    ASSERT_EQ(sent.size(), 8 + 179);
    EXPECT_EQ(quint8(sent[7]), 0x50);
    EXPECT_EQ(sent.mid(8 + 51, 7), QByteArray("renamed"));
    EXPECT_TRUE(log.contains("Configuration sent successfully"));
}
