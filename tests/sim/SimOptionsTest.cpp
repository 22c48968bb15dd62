// The command line of tarvek-sim.

#include "sim/SimOptions.h"
#include "sim/SimCoupler.h"

#include <gtest/gtest.h>

using namespace tarvek::sim;

namespace {
// The program name goes in front because SimOptions::parse is handed a whole command line, so a
// test lists only the arguments after it.
SimOptions parse(const QStringList& args) {
    return SimOptions::parse(QStringList{QStringLiteral("tarvek-sim")} + args);
}
} // namespace

// One long command line mixes the forms "--name value" and "--name=value". The parsed fields are
// checked first; then the options are applied to a coupler, to show that they reach its settings,
// status, faults and output path.
TEST(SimOptions, ReadsEveryOption) {
    const SimOptions o = parse({"--listen",
                                "127.0.0.1:15020",
                                "--modules",
                                "TK-101,tk-402,TK-503",
                                "--alias=Hall B",
                                "--mac",
                                "AA:BB:CC:00:11:22",
                                "--firmware",
                                "2.1.7-rc1",
                                "--dhcp",
                                "--mismatch",
                                "--firmware-out",
                                "/tmp/x.bin",
                                "--delay-ms",
                                "250",
                                "--silent",
                                "0x57,81",
                                "--exception",
                                "0x51:2",
                                "--exception",
                                "73:6",
                                "--nack",
                                "3:2",
                                "--drop-after",
                                "4",
                                "--close-on",
                                "0x52,0x54",
                                "--split",
                                "--advertise",
                                "198.18.0.2:502"});
    EXPECT_EQ(o.listenAddress.toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(o.listenPort, 15020);
    // The list is split at commas and keeps the spelling it was given: tk-402 stays in lower case
    // here, and SimCoupler below is built from it as it is.
    EXPECT_EQ(o.modules, (QStringList{"TK-101", "tk-402", "TK-503"}));
    EXPECT_EQ(*o.alias, QStringLiteral("Hall B"));
    // Unlike module names, the MAC address is normalised to lower case while parsing.
    EXPECT_EQ(*o.mac, QStringLiteral("aa:bb:cc:00:11:22"));
    // 2.1.7-rc1 is taken apart: minor 1 and the text after the dash here, major 2 through the
    // device further down.
    EXPECT_EQ(*o.versionMinor, 1);
    EXPECT_EQ(*o.preRelease, QStringLiteral("rc1"));
    EXPECT_TRUE(o.dhcp && o.mismatch && !o.unconfigured);
    EXPECT_EQ(o.faults.delayMs, 250);
    // Function codes may be written in hex or decimal: 81 is 5 * 16 + 1, so it is stored as 0x51.
    EXPECT_EQ(o.faults.silent, (std::set<int>{0x57, 0x51}));
    // A repeated --exception adds to the map instead of replacing it. The function code comes
    // before the colon and the exception code after it; 73 is 4 * 16 + 9, hence 0x49.
    EXPECT_EQ(o.faults.exceptions, (std::map<int, int>{{0x51, 2}, {0x49, 6}}));
    EXPECT_EQ(o.faults.nacks, (std::map<int, int>{{3, 2}}));
    EXPECT_EQ(o.faults.dropAfter, 4);
    EXPECT_EQ(o.faults.closeOn, (std::set<int>{0x52, 0x54}));
    EXPECT_TRUE(o.faults.split);
    EXPECT_EQ(*o.advertiseAddress, QStringLiteral("198.18.0.2"));

    // The module list goes in through the constructor; applyTo then carries over the remaining
    // options.
    SimCoupler device(o.modules);
    device.logToStderr = false;
    o.applyTo(device);
    EXPECT_EQ(device.settings.alias, QStringLiteral("Hall B"));
    EXPECT_EQ(device.settings.versionMajor, 2);
    EXPECT_TRUE(device.settings.dhcp);
    EXPECT_EQ(device.status(), SimCoupler::slotMismatch);
    EXPECT_EQ(device.faults.dropAfter, 4);
    EXPECT_EQ(device.firmwareOutPath, QStringLiteral("/tmp/x.bin"));
}

TEST(SimOptions, DefaultsToAMixedStationOnLoopback) {
    const SimOptions o = parse({});
    EXPECT_EQ(o.listenAddress.toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(o.listenPort, 5020);
    // Only a lower bound, so the default station can gain modules without breaking this test.
    EXPECT_GE(o.modules.size(), 5);
    // A count of frames cannot be negative, so -1 tells an absent --drop-after from one that was
    // given.
    EXPECT_EQ(o.faults.dropAfter, -1);
}

// Both switches only set a flag in the result; parse still returns normally, and acting on the
// flag is left to the caller.
TEST(SimOptions, VersionAndHelpAreRequestsNotOptions) {
    EXPECT_TRUE(parse({"--version"}).versionRequested);
    EXPECT_FALSE(parse({"--version"}).helpRequested);
    EXPECT_FALSE(parse({}).versionRequested);
    EXPECT_TRUE(SimOptions::helpText().contains("--version"));
}

TEST(SimOptions, RefusesWhatItCannotUse) {
    // Each row is one complete command line with one thing wrong, for example a host name instead
    // of an address, a port above 65535, nine modules, a version part that does not fit a byte
    // (256), a function code with the exception bit set (0x80), an option without its value, or
    // two switches that exclude each other.
    const std::vector<QStringList> bad{
        {"--listen", "localhost:5020"},
        {"--listen", "127.0.0.1"},
        {"--listen", "127.0.0.1:70000"},
        {"--modules", "TK-101,TK-999"},
        {"--modules", "TK-101,TK-101,TK-101,TK-101,TK-101,TK-101,TK-101,TK-101,TK-101"},
        {"--firmware", "1.2"},
        {"--firmware", "1.2.256"},
        {"--mac", "aa:bb:cc:dd:ee"},
        {"--alias", QString(32, 'x')},
        {"--exception", "0x51"},
        {"--silent", "0x80"},
        {"--delay-ms", "-1"},
        {"--drop-after"},
        {"--unconfigured", "--mismatch"},
        {"--bogus"},
        {"--input", "1=1"},
        {"--input", "9.1=1"},
        {"--input", "1.1=warm"},
        {"--fault", "1.1=hot"},
    };
    // The joined arguments are printed on failure, since the loop would otherwise not tell which
    // row was accepted.
    for (const QStringList& args : bad)
        EXPECT_THROW(parse(args), std::invalid_argument) << args.join(QLatin1Char(' ')).toStdString();
}

TEST(SimOptions, PinnedInputsAndFaultsReachTheRegisterMap) {
    // Inputs are written slot.channel=value, both counted from 1, and faults slot.channel=kind.
    // The kind is accepted in either case, as BREAK shows.
    const SimOptions o = parse({"--modules", "TK-101,TK-403,TK-410", "--input=1.2=1", "--input", "2.8=27648",
                                "--input", "3.4=-7.5", "--fault", "2.3=over", "--fault=3.1=BREAK"});
    ASSERT_EQ(o.inputs.size(), 3u);
    EXPECT_EQ(o.inputs[2].slot, 3);
    EXPECT_EQ(o.inputs[2].channel, 4);
    // The value is still text after parsing, because its meaning depends on the module in that
    // slot: a bit for TK-101, a raw register for TK-403, a float for TK-410.
    EXPECT_EQ(o.inputs[2].value, "-7.5");
    SimCoupler device(o.modules);
    device.logToStderr = false;
    o.applyTo(device);
    const RegisterMap& map = device.registerMap();
    // Slot 1, channel 2 is the second digital input; register map addresses count from 0, so it is
    // found at 1.
    EXPECT_TRUE(map.discreteInput(1, 0));
    // TK-403 holds registers 0 to 7, one for each of its eight channels, so channel 8 is register
    // 7 and TK-410 starts at 8.
    EXPECT_EQ(map.inputRegister(7, 0), 27648);
    // -7.5 as an IEEE 754 float, high word first, in channel 4's two registers (8 + 6, 8 + 7).
    EXPECT_EQ(map.inputRegister(14, 0), 0xC0F0);
    // 7.5 is 1.875 * 2^2: sign 1, exponent 127 + 2 = 129 and fraction 0.875 give 0xC0F00000, whose
    // low word is zero.
    EXPECT_EQ(map.inputRegister(15, 0), 0x0000);
    // TK-403: 2 module bits, 8 under, then over: channel 3's over bit is the 13th (1000 + 12).
    EXPECT_TRUE(map.discreteInput(1000 + 12, 0));
    // TK-410 after TK-403's 18 bits: module bits, then burnout of channel 1.
    EXPECT_TRUE(map.discreteInput(1000 + 18 + 2, 0));

    // Channels the slot lacks are refused when applied.
    SimOptions wrong = parse({"--modules", "TK-101", "--input", "1.9=1"});
    // Parsing 1.9 succeeds, because only the device knows how many channels the module has; the
    // refusal therefore comes from applyTo.
    SimCoupler other(wrong.modules);
    other.logToStderr = false;
    EXPECT_THROW(wrong.applyTo(other), std::invalid_argument);
    // Here the channel exists, but a TK-101 has no "under" bit to set.
    SimOptions noBit = parse({"--modules", "TK-101", "--fault", "1.1=under"});
    EXPECT_THROW(noBit.applyTo(other), std::invalid_argument);
}
