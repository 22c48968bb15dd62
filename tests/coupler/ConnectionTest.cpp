/*
 * Runs the coupler's connection handling against a fake TCP peer on the local machine: opening on
 * demand, status replies, time-outs, lost connections and reconnecting. A test sets the peer's
 * onData to choose the reply, or leaves it unset for a silent device, and drives the coupler's
 * coroutines to their end with runTask. Results are read from isConnected, status, failedSteps,
 * the onConnectionLost callback and the captured log. The limits are shortened to fractions of a
 * second, so the elapsed times have a lower and often an upper bound.
 */
#include "coupler/Tarvek.h"
#include "link/Exceptions.h"
#include "link/ModbusClientImpl.h"

#include "FakeTcpPeer.h"
#include "LogCapture.h"
#include "RunTask.h"
#include "StuckListener.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

using namespace tarvek;
using testsupport::FakeTcpPeer;
using testsupport::runTask;

namespace {
// The port is read before probe is destroyed, so the number outlives the listener.
quint16 closedPort() {
    FakeTcpPeer probe;
    return probe.port(); // nobody listens here once the probe is gone
}

// A coupler aimed at a fake peer on 127.0.0.1 with short limits.
struct Fixture {
    // The order of these two members matters: peer is built first, so its port is known in the
    // constructor, and destroyed last, after the coupler that talks to it.
    FakeTcpPeer peer;
    Tarvek coupler;
    Fixture() {
        coupler.ip = QStringLiteral("127.0.0.1");
        coupler.port = peer.port();
        coupler.statusLimitMs = 150;
        coupler.connectLimitMs = 1000;
    }
    // Answers every 0x57 request with the given payload.
    void answerStatus(const QByteArray& payload) {
        // The handler holds this, so a Fixture must not be copied or moved once it is set. It does
        // not look at the request: whatever arrives is answered with a 0x57 frame.
        peer.onData = [this, payload](const QByteArray&) { peer.send(FakeTcpPeer::frame(0x57, payload)); };
    }
};
} // namespace

TEST(Tarvek, ANewCouplerHasTheInitialValues) {
    const Tarvek a;
    EXPECT_EQ(a.alias, "TARVEK");
    EXPECT_EQ(a.ip, "192.168.0.176");
    EXPECT_EQ(a.subnet, "255.255.248.0");
    EXPECT_EQ(a.gateway, "192.168.0.1");
    EXPECT_EQ(a.mac, "00:00:00:00:00:00");
    EXPECT_EQ(a.dhcp, 0);
    EXPECT_EQ(a.port, 502);
    EXPECT_EQ(a.context, ContextOptions::onlineMode);
    EXPECT_EQ(a.status, TarvekStatus::initializing);
    EXPECT_FALSE(a.additionalModules);
    EXPECT_EQ(a.additionalModulesCount, 0);
    EXPECT_EQ(a.connectionTimeoutMs, 30000);
    EXPECT_EQ(a.linkDownBehavior, LinkDownBehavior::disableOutputs);
    EXPECT_FALSE(a.client);
    EXPECT_FALSE(a.isConnected);
    EXPECT_EQ(a.versionMajor, 1);
    EXPECT_EQ(a.versionMinor, 0);
    EXPECT_EQ(a.versionPatch, 0);
    EXPECT_EQ(a.preRelease, "alpha");
    EXPECT_EQ(toString(TarvekStatus::operationOk), "TarvekStatus.operationOk");
}

TEST(Tarvek, StatusReplies) {
    // Only the first reply byte counts: 05 ff reads as 5, slotMismatch. A 6 is no accepted status
    // and gives initializing together with an error line.
    const struct {
        QByteArray reply;
        TarvekStatus expected;
        const char* logPrefix;
    } cases[] = {
        {QByteArray(1, 2), TarvekStatus::operationOk, "System status: TarvekStatus.operationOk"},
        {QByteArray::fromHex("05ff"), TarvekStatus::slotMismatch, "System status: TarvekStatus.slotMismatch"},
        {QByteArray(1, 6), TarvekStatus::initializing, "Error getting system status: "},
    };
    for (const auto& c : cases) {
        Fixture f;
        // Starts from a status that no row expects, so a query that changed nothing would fail the
        // test.
        f.coupler.status = TarvekStatus::suspended;
        f.answerStatus(c.reply);
        testsupport::LogCapture log;
        runTask(f.coupler.getSystemStatus());
        EXPECT_EQ(f.coupler.status, c.expected) << c.reply.toHex().constData();
        // Even the unusable reply 6 leaves the connection open.
        EXPECT_TRUE(f.coupler.isConnected);
        EXPECT_TRUE(log.containsPrefix(QString::fromLatin1(c.logPrefix))) << c.logPrefix;
    }
}

TEST(Tarvek, SilentDeviceTimesOutAndKeepsTheConnection) {
    Fixture f;
    f.coupler.status = TarvekStatus::operationOk;
    testsupport::LogCapture log;
    QElapsedTimer t;
    t.start();
    runTask(f.coupler.getSystemStatus());
    // A little under the 150 ms limit, because Qt's coarse timers may fire early.
    EXPECT_GE(t.elapsed(), 140);
    EXPECT_TRUE(f.coupler.isConnected);
    EXPECT_EQ(f.coupler.status, TarvekStatus::initializing);
    // The text names one second whatever statusLimitMs is; here the limit was 150 ms.
    EXPECT_TRUE(log.contains(QStringLiteral("System status request timed out after 1 second.")));
}

TEST(Tarvek, UnreachableDeviceLeavesTheCouplerClosed) {
    Tarvek coupler;
    coupler.ip = QStringLiteral("127.0.0.1");
    coupler.port = closedPort();
    coupler.status = TarvekStatus::operationOk;
    testsupport::LogCapture log;
    runTask(coupler.getSystemStatus());
    EXPECT_FALSE(coupler.isConnected);
    EXPECT_FALSE(coupler.client);
    EXPECT_TRUE(log.containsPrefix(QStringLiteral("Connection failed: ")));
    // Status is only changed by a reply, a time-out or a failed exchange; an unreachable device leaves it.
    EXPECT_EQ(coupler.status, TarvekStatus::operationOk);

    log.clear();
    // A read that cannot connect returns normally and logs the failure; it does not throw.
    runTask(coupler.getSystemConfig());
    EXPECT_TRUE(log.contains(QStringLiteral("Failed to connect to device")));
}

TEST(Tarvek, DisconnectThenAnyOperationOpensAFreshConnection) {
    Fixture f;
    f.answerStatus(QByteArray(1, 2));
    runTask(f.coupler.getSystemStatus());
    ASSERT_TRUE(f.coupler.isConnected);
    f.coupler.disconnect();
    EXPECT_FALSE(f.coupler.isConnected);
    EXPECT_FALSE(f.coupler.client);
    // Drops the bytes of the first connection, so that received() begins with the first request of
    // the second one. Its first two bytes are the Modbus TCP transaction id.
    f.peer.clearReceived();
    runTask(f.coupler.getSystemStatus());
    EXPECT_EQ(f.peer.connectionCount(), 2);
    EXPECT_EQ(f.peer.received().left(2).toHex(), QByteArray("0001")) << "transaction ids start again at 1";
}

TEST(Tarvek, LostConnectionIsNoticedOnceAndTheNextOperationReconnects) {
    Fixture f;
    f.answerStatus(QByteArray(1, 2));
    QStringList lost;
    f.coupler.onConnectionLost = [&](const QString& reason) { lost << reason; };
    runTask(f.coupler.getSystemStatus());
    f.peer.closeClient();
    ASSERT_TRUE(testsupport::waitUntil([&] { return !lost.isEmpty(); }, 2000));
    // Keeps the event loop running after the first report, so that a second report of the same
    // loss would show up in the list.
    testsupport::spinFor(50);
    EXPECT_FALSE(f.coupler.isConnected) << "the coupler counts the connection as gone";
    EXPECT_EQ(lost, QStringList{QStringLiteral("The coupler closed the connection")});
    runTask(f.coupler.getSystemStatus());
    EXPECT_TRUE(f.coupler.isConnected);
    EXPECT_EQ(f.peer.connectionCount(), 2);

    // Disconnecting on purpose is no loss.
    f.coupler.disconnect();
    testsupport::spinFor(100);
    EXPECT_EQ(lost.size(), 1);
}

TEST(Tarvek, ExpiredDeadlineFailsTheReadClosesAndReportsTheLoss) {
    Fixture f;
    // Has to be set before the first operation, since the client gets the value when the coupler
    // connects.
    f.coupler.requestTimeoutMs = 250;
    f.answerStatus(QByteArray(1, 2));
    runTask(f.coupler.getSystemStatus());
    ASSERT_TRUE(f.coupler.isConnected);
    EXPECT_EQ(f.coupler.client->requestTimeoutMs, 250) << "the coupler's deadline goes to its client";
    f.peer.onData = nullptr; // from now on silent
    QStringList lost;
    f.coupler.onConnectionLost = [&](const QString& reason) { lost << reason; };
    QElapsedTimer t;
    t.start();
    try {
        runTask(f.coupler.getSystemConfig(), 3000);
        ADD_FAILURE() << "the read must fail";
    } catch (const ModbusTimeoutException& e) {
        // The exception text carries the prefix "MODBUS ERROR: ", while the reason passed to
        // onConnectionLost comes without it.
        EXPECT_EQ(QString::fromUtf8(e.what()), "MODBUS ERROR: Request timed out: function 0x51");
    }
    EXPECT_GE(t.elapsed(), 245);
    EXPECT_LT(t.elapsed(), 1000);
    // Unlike the status limit, which keeps the connection, an expired request deadline closes it
    // and reports a loss.
    EXPECT_FALSE(f.coupler.isConnected);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !lost.isEmpty(); }, 1000));
    EXPECT_EQ(lost, QStringList{QStringLiteral("Request timed out: function 0x51")});
    // The peer sees the close too, so the socket itself is gone and not just the coupler's flag.
    EXPECT_TRUE(testsupport::waitUntil([&] { return !f.peer.hasClient(); }));
}

TEST(Tarvek, EveryConnectIsBoundedByTheConnectLimit) {
    testsupport::StuckListener stuck;
    ASSERT_NE(stuck.port(), 0);
    Tarvek coupler;
    coupler.ip = QStringLiteral("127.0.0.1");
    coupler.port = stuck.port();
    coupler.connectLimitMs = 300;
    coupler.status = TarvekStatus::operationOk;
    testsupport::LogCapture log;
    // Not only the status query: a plain read opens the connection within the same limit.
    QElapsedTimer t;
    t.start();
    runTask(coupler.getSystemConfig(), 5000);
    EXPECT_GE(t.elapsed(), 295);
    EXPECT_LT(t.elapsed(), 1500);
    EXPECT_FALSE(coupler.isConnected);
    // The read does not throw when the connect limit expires; the failure is left in failedSteps.
    EXPECT_FALSE(coupler.failedSteps.isEmpty());

    t.restart();
    runTask(coupler.getSystemStatus(), 5000);
    EXPECT_LT(t.elapsed(), 1500);
    // This text is fixed as well: it says 3 seconds although the limit here is 300 ms.
    EXPECT_TRUE(log.contains(QStringLiteral("Connection timed out after 3 seconds.")));
    // A connect that times out during a status query resets the status, whereas a refused
    // connection leaves it as it was.
    EXPECT_EQ(coupler.status, TarvekStatus::initializing);
}

TEST(Tarvek, StatusQueryWithoutAUsableReplyIsAFailedStep) {
    Fixture f;
    runTask(f.coupler.getSystemStatus()); // silent peer: the 1-second limit (150 ms here)
    EXPECT_TRUE(f.coupler.isConnected) << "the status limit keeps the connection";
    EXPECT_EQ(f.coupler.failedSteps, QStringList{QStringLiteral("System status request timed out")});
    f.coupler.failedSteps.clear();
    f.answerStatus(QByteArray(1, 2));
    // Forces a new connection, so the second query does not depend on the one that timed out.
    f.coupler.disconnect();
    runTask(f.coupler.getSystemStatus());
    // The list was emptied by hand above, so this shows that a good reply adds no entry.
    EXPECT_TRUE(f.coupler.failedSteps.isEmpty());
}
