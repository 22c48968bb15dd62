// Discovery, identify and factory reset on a computer without a usable interface address (or
// whose interface list cannot be read): each ends as it should, promptly, without opening sockets.

#include "common/Errors.h"
#include "discovery/DeviceCommands.h"
#include "discovery/Discovery.h"
#include "discovery/FactoryResetProcedure.h"
#include "discovery/NetworkInterfaces.h"

#include "LogCapture.h"
#include "RunTask.h"

#include <QElapsedTimer>

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace tarvek;
using testsupport::runTask;

namespace {

// Six bytes, the full length of a MAC; the short-MAC test below cuts its bad inputs from it.
const QByteArray mac = QByteArray::fromHex("020000000001");

// A computer whose only IPv4 address is link-local (and loopback).
QList<NetworkInterfaceInfo> linkLocalOnly() {
    return usableInterfaces({{QStringLiteral("lo"), 1, {QHostAddress(QStringLiteral("127.0.0.1"))}},
                             {QStringLiteral("eth0"), 2, {QHostAddress(QStringLiteral("169.254.7.7"))}}});
}

// Stands for a failed listing. The tests that loop over both providers expect the same outcome
// from this exception as from a list without usable addresses.
QList<NetworkInterfaceInfo> unreadable() {
    throw TarvekException(QStringLiteral("no interface list"));
}

} // namespace

TEST(NoUsableInterface, DiscoveryEndsEmptyAfterFourAttempts) {
    for (auto provider : {InterfaceProvider(linkLocalOnly), InterfaceProvider(unreadable)}) {
        int listings = 0;
        ScopedInterfaceProvider scoped([&] {
            // Counted before the provider runs, so that a listing that throws counts as an attempt
            // too.
            ++listings;
            return provider();
        });
        QElapsedTimer clock;
        clock.start();
        const DiscoveryResult r = runTask(sendAndListenMulticast(std::nullopt, {40, 20, 10, 4}));
        EXPECT_TRUE(r.empty());
        EXPECT_EQ(listings, 4);
        // Four listening waits of 40 ms and three pauses of 10 ms between them make 190 ms; nine
        // tenths of that is a lower bound of 171 ms. An early return on finding no interface would
        // fail here.
        EXPECT_GE(clock.elapsed(), (4 * 40 + 3 * 10) * 9 / 10); // coarse timers may fire a little early
    }
}

TEST(NoUsableInterface, IdentifyCompletesWithZeroAtOnce) {
    for (auto provider : {InterfaceProvider(linkLocalOnly), InterfaceProvider(unreadable)}) {
        ScopedInterfaceProvider scoped(provider);
        testsupport::LogCapture log;
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(runTask(sendBlinkLedCommand(mac)), 0); // default wait of 3 s is not spent
        // Far below the 3 s default wait, yet with room for a slow machine.
        EXPECT_LT(clock.elapsed(), 500);
        EXPECT_TRUE(log.contains(QStringLiteral("[BLINK LED] Target device MAC: 02:00:00:00:00:01")));
    }
}

TEST(NoUsableInterface, FactoryResetFailsAsIfTheCouplerNeverAnswered) {
    ScopedInterfaceProvider scoped(linkLocalOnly);
    testsupport::LogCapture log;
    DeviceInfo device;
    device.ip = QStringLiteral("198.18.0.10");
    device.mac = mac;
    // The waits are, in order: acknowledgement, restart notice, pause before the final command,
    // pause before closing. The 5000 ms for the restart notice is longer than the 3000 ms allowed
    // below, so a procedure that went on to wait for a notice would fail this test.
    FactoryResetProcedure procedure(0, device, {100, 5000, 10, 10});
    procedure.start();
    ASSERT_TRUE(testsupport::waitUntil([&] { return procedure.state() == FactoryResetState::failed; }, 3000));
    EXPECT_EQ(procedure.message(),
              QStringLiteral("Failed to send initial factory reset command (timeout or error)."));
    // The procedure must fail before it opens a listener for the restart notice, or have closed it
    // by then.
    EXPECT_EQ(procedure.listenerCount(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("[FACTORY RESET] Found 0 network interfaces")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("[FACTORY RESET] Initial command failed or timed out (empty response)")));
}

// MACs of three, zero and five bytes must give the same results as a command nobody answered: an
// empty reply for the reset commands, a count of 0 for identify.
TEST(BadCaller, CommandsWithAShortMacSendNothingAndDoNotCrash) {
    ScopedInterfaceProvider scoped(linkLocalOnly);
    EXPECT_TRUE(runTask(sendFactoryResetCommand(mac.left(3), 50)).isEmpty());
    EXPECT_TRUE(runTask(sendFactoryResetFinalCommand(QByteArray(), 50)).isEmpty());
    EXPECT_EQ(runTask(sendBlinkLedCommand(mac.left(5), 50)), 0);
}
