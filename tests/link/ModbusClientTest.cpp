/*
 * Runs the Modbus client over a loopback TCP connection against a scripted peer and checks both
 * the bytes sent and the results callers get. A request is sent at once if its function code is
 * free and otherwise queues; the reply is matched by function code, completes the result and
 * releases the code for the next in the queue. The tests count received bytes to know when a
 * request is out, then send a reply, close the connection or stay silent. The later tests cover
 * time limits, loss reporting, memory use and the client's lifetime.
 */
#include "link/Exceptions.h"
#include "link/ModbusConnection.h"
#include "link/Util.h"

#include "common/Log.h"

#include "FakeTcpPeer.h"
#include "LogCapture.h"
#include "RunTask.h"
#include "StuckListener.h"

#include <QAbstractEventDispatcher>
#include <QElapsedTimer>
#include <QTimer>

#include <gtest/gtest.h>

#include <malloc.h>

using namespace tarvek;
using testsupport::FakeTcpPeer;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// A connected client and the peer it talks to.
struct Link {
    // Declared before the client because members are initialised in order and the client needs its
    // port; it is also destroyed after the client.
    FakeTcpPeer peer;
    std::shared_ptr<ModbusClientImpl> client = createTcpClient(QStringLiteral("127.0.0.1"), peer.port());
    Link() {
        runTask(client->connect());
        // The client's side of a connect can finish before the peer has handled the new
        // connection, so wait for that too; otherwise an early send would have no client to go to.
        EXPECT_TRUE(waitUntil([&] { return peer.hasClient(); }));
    }
    // Waits until the peer has received n frames' worth of bytes.
    bool received(int bytes) {
        // Counts everything since the last clearReceived, not since the last call: a second
        // 16-byte request is awaited with 32.
        return waitUntil([&] { return peer.received().size() >= bytes; });
    }
};

// Wraps the result in a task, the form runTask takes. The parameter is by value, so the coroutine
// keeps its own result while suspended.
QCoro::Task<QByteArray> await(ModbusResult r) {
    co_return co_await r;
}

QString failureOf(ModbusResult r) {
    try {
        runTask(await(r), 5000);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    // A marker instead of an empty string, so a request that unexpectedly succeeds gives a
    // readable mismatch in the comparison.
    return QStringLiteral("<no failure>");
}

} // namespace

TEST(Util, DumpHexEndsInBlank) {
    EXPECT_EQ(dumpHexToString(QByteArray::fromHex("0001ff")), QStringLiteral("00 01 ff "));
    EXPECT_EQ(dumpHexToString({}), QString());
}

TEST(ModbusClient, FrameHeaderTransactionIdsAndWrapAround) {
    Link link;
    auto r1 = link.client->readCouplerCfg();
    // A read request is 16 bytes: 7 of header, the function code and eight data bytes. The length
    // field is therefore 1 + 1 + 8 = 10.
    ASSERT_TRUE(link.received(16));
    // tid 1, protocol 0, length 10, unit 1, function 0x51, eight zero bytes
    EXPECT_EQ(link.peer.received().toHex(), QByteArray("00010000000a01510000000000000000"));
    link.peer.send(FakeTcpPeer::frame(0x51, "ok", 0x7777, 9)); // any tid / unit is accepted
    EXPECT_EQ(runTask(await(r1)), QByteArray("ok"));

    // The counter holds the id used last, so 65534 makes the next request 0xFFFF and the one after
    // it wraps to 0.
    link.client->connector->transactionCounter = 65534;
    link.peer.clearReceived();
    auto r2 = link.client->requestSystemStatus();
    ASSERT_TRUE(link.received(16));
    link.peer.send(FakeTcpPeer::frame(0x57, QByteArray(1, 2)));
    runTask(await(r2));
    auto r3 = link.client->requestSystemStatus();
    // Nothing was cleared since r2, so 32 bytes means both frames are there, and the id of r3
    // starts at offset 16.
    ASSERT_TRUE(link.received(32));
    EXPECT_EQ(link.peer.received().left(2).toHex(), QByteArray("ffff"));
    EXPECT_EQ(link.peer.received().mid(16, 2).toHex(), QByteArray("0000"));
    link.peer.send(FakeTcpPeer::frame(0x57, QByteArray(1, 2)));
    runTask(await(r3));
}

TEST(ModbusClient, SameCodeQueuesUntilTheFirstResponseIsDispatched) {
    Link link;
    ModbusResult first, second;
    {
        // The per-request lines are off by default (nothing on stdout) and on in their category.
        testing::internal::CaptureStdout();
        testsupport::LogCapture log({QStringLiteral("tarvek.requests")});
        // Both calls log before the event loop turns: locking the code or joining the queue
        // happens inside the call itself.
        first = link.client->readCouplerCfg();
        second = link.client->readCouplerCfg();
        EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string());
        EXPECT_EQ(log.lines(QStringLiteral("tarvek.requests")),
                  (QStringList{"lock PendingKey(112)", "waiting queue length 1 key PendingKey(112)"}));
    }

    ASSERT_TRUE(link.received(16));
    // Lets the event loop run long enough for a wrongly sent second frame to arrive; checked at
    // once, the size would be 16 in either case.
    testsupport::spinFor(100);
    EXPECT_EQ(link.peer.received().size(), 16) << "the second request must wait";

    link.peer.send(FakeTcpPeer::frame(0x51, "one"));
    EXPECT_EQ(runTask(await(first)), QByteArray("one"));
    // Completing the first request is what sends the second; no further call from the test is
    // needed.
    ASSERT_TRUE(link.received(32));
    EXPECT_EQ(link.peer.received().mid(16, 2).toHex(), QByteArray("0002"));
    link.peer.send(FakeTcpPeer::frame(0x51, "two"));
    EXPECT_EQ(runTask(await(second)), QByteArray("two"));
    // An entry left in either container would make the next request with this code wait for a
    // reply that is not coming.
    EXPECT_TRUE(link.client->locks.empty());
    EXPECT_TRUE(link.client->waitingQueue.empty());
    {
        testsupport::LogCapture quiet;
        auto third = link.client->requestSystemStatus();
        EXPECT_TRUE(quiet.lines(QStringLiteral("tarvek.requests")).isEmpty()) << "off unless switched on";
        link.peer.send(FakeTcpPeer::frame(0x57, QByteArray(1, 2)));
        runTask(await(third));
    }
}

TEST(ModbusClient, DifferentCodesInFlightTogetherAndNeverCross) {
    Link link;
    auto slots = link.client->requestSlotIDs();
    auto status = link.client->requestSystemStatus();
    ASSERT_TRUE(link.received(32));
    // Answered in the opposite order to sending, so matching replies by arrival order would hand
    // the status byte to the slot request.
    link.peer.send(FakeTcpPeer::frame(0x57, QByteArray(1, 2)));
    EXPECT_EQ(runTask(await(status)), QByteArray(1, 2));
    EXPECT_FALSE(slots.isDone());
    link.peer.send(FakeTcpPeer::frame(0x49, QByteArray::fromHex("04a000e8")));
    EXPECT_EQ(runTask(await(slots)), QByteArray::fromHex("04a000e8"));
}

TEST(ModbusClient, FramesSplitAcrossSegmentsAndSharingOne) {
    Link link;
    auto a = link.client->readCouplerCfg();
    auto b = link.client->requestSystemStatus();
    ASSERT_TRUE(link.received(32));

    // 179 data bytes make a 187-byte frame. The first cut, at 5, falls inside the two-byte length
    // field; the second, at 105, falls inside the data. The pauses let each piece be read on its
    // own.
    const QByteArray fa = FakeTcpPeer::frame(0x51, QByteArray(179, 'x'));
    link.peer.send(fa.left(5));
    testsupport::spinFor(50);
    link.peer.send(fa.mid(5, 100));
    testsupport::spinFor(50);
    EXPECT_FALSE(a.isDone());
    link.peer.send(fa.mid(105));
    EXPECT_EQ(runTask(await(a)), QByteArray(179, 'x'));

    // Two frames in one segment, the second with an empty payload (8 bytes in all).
    auto c = link.client->readCouplerCfg();
    // The third frame can go out only after the first reply has released code 0x51, so 48 bytes
    // also shows that the release happened.
    ASSERT_TRUE(link.received(48));
    // Both frames must be cut from one buffer: stopping after the first would leave the last
    // request pending. The empty one has length 2, the smallest valid value.
    link.peer.send(FakeTcpPeer::frame(0x57, {}) + FakeTcpPeer::frame(0x51, "z"));
    EXPECT_EQ(runTask(await(b)), QByteArray());
    EXPECT_EQ(runTask(await(c)), QByteArray("z"));
}

TEST(ModbusClient, ExceptionResponsesBecomeTypedErrors) {
    const struct {
        int code;
        const char* text;
    } cases[] = {
        {1, "MODBUS ERROR: Illegal Function"},          {2, "MODBUS ERROR: Illegal Address"},
        {3, "MODBUS ERROR: Illegal Data Value"},        {4, "MODBUS ERROR: Server Failure"},
        {5, "MODBUS ERROR: Acknowledge error"},         {6, "MODBUS ERROR: Server Busy"},
        {10, "MODBUS ERROR: Gateway Problem"},          {11, "MODBUS ERROR: Gateway Problem"},
        {0, "MODBUS ERROR: Unknown error code: 0"},     {7, "MODBUS ERROR: Unknown error code: 7"},
        {9, "MODBUS ERROR: Unknown error code: 9"},     {12, "MODBUS ERROR: Unknown error code: 12"},
        {255, "MODBUS ERROR: Unknown error code: 255"},
    };
    Link link;
    for (const auto& c : cases) {
        auto r = link.client->readCouplerCfg();
        // An exception reply is the function code with the top bit set, 0x51 | 0x80 = 0xD1, plus
        // one code byte. It can be sent without waiting for the request, because the call has
        // already registered the code as pending.
        link.peer.send(FakeTcpPeer::frame(0xD1, QByteArray(1, char(c.code))));
        EXPECT_EQ(failureOf(r), QString::fromLatin1(c.text)) << "exception code " << c.code;
    }
    // The code is released after each exception: a normal request still goes through.
    auto ok = link.client->readCouplerCfg();
    link.peer.send(FakeTcpPeer::frame(0x51, "fine"));
    EXPECT_EQ(runTask(await(ok)), QByteArray("fine"));
}

TEST(ModbusClient, WriteLengthLimitsAreInclusive) {
    Link link;
    const struct {
        ModbusResult (ModbusClient::*write)(const QByteArray&);
        int functionCode;
        int limit;
    } writes[] = {{&ModbusClient::writeCouplerCfg, 0x50, 256},
                  {&ModbusClient::writeIOSlotsCfg, 0x52, 1024},
                  {&ModbusClient::writeModbusAddrTable, 0x54, 1024}};
    for (const auto& w : writes) {
        // The counter moves by one for each frame sent, and does so inside the call, so comparing
        // it shows that nothing went out without waiting on the socket.
        const int before = link.client->connector->transactionCounter;
        // Just outside both ends of the range: for a limit of 256, sizes 0 and 257 are refused and
        // 256 is accepted below.
        for (int size : {0, w.limit + 1}) {
            auto refused = (link.client.get()->*w.write)(QByteArray(size, 'a'));
            EXPECT_EQ(failureOf(refused), QStringLiteral("MODBUS ERROR: Amount Exception")) << size;
        }
        EXPECT_EQ(link.client->connector->transactionCounter, before) << "nothing may be sent";
        // A refused write must not hold its function code, or the accepted one after it would only
        // queue.
        EXPECT_TRUE(link.client->locks.empty());
        auto accepted = (link.client.get()->*w.write)(QByteArray(w.limit, 'a'));
        EXPECT_EQ(link.client->connector->transactionCounter, before + 1);
        // Header and function code take 8 bytes, so a 256-byte write is 264 on the wire.
        ASSERT_TRUE(link.received(8 + w.limit));
        link.peer.send(FakeTcpPeer::frame(quint8(w.functionCode), "A"));
        runTask(await(accepted));
        // The next entry counts from zero again. With 264 bytes left over, its wait for 1032 would
        // end after only 768 new ones.
        link.peer.clearReceived();
    }
}

TEST(ModbusClient, PeerClosingFailsPendingQueuedAndLaterRequests) {
    Link link;
    auto inFlight = link.client->readCouplerCfg();
    auto queued = link.client->readCouplerCfg();
    // 16 bytes means that only the first request is on the wire, so the close meets one sent and
    // one still queued.
    ASSERT_TRUE(link.received(16));
    link.peer.closeClient();
    const QString closed =
        QStringLiteral("MODBUS ERROR: Connector was closed before operation was completed");
    EXPECT_EQ(failureOf(inFlight), closed);
    EXPECT_EQ(failureOf(queued), closed);
    EXPECT_EQ(failureOf(link.client->requestSystemStatus()), closed)
        << "a request after the close fails at once";
}

TEST(ModbusClient, LengthBelowTwoClosesTheConnectionAndFailsWhatIsPending) {
    testsupport::LogCapture log;
    Link link;
    auto pending = link.client->readCouplerCfg();
    ASSERT_TRUE(link.received(16));
    QByteArray bad = FakeTcpPeer::frame(0x51, {});
    // Byte 5 is the low byte of the big-endian length, which was 2 for an empty reply. With 1
    // there is no room for a function code, and the start of the next frame can't be worked out,
    // so the client gives up the connection.
    bad[5] = 1; // length field 1
    link.peer.send(bad);
    const QString failure = failureOf(pending);
    EXPECT_TRUE(failure.startsWith(QStringLiteral("MODBUS ERROR: Connector Error: Malformed response frame")))
        << failure.toStdString();
    EXPECT_TRUE(log.containsPrefix(QStringLiteral("Connector Error: Malformed response frame")));
    EXPECT_TRUE(waitUntil([&] { return !link.peer.hasClient(); })) << "the connection is closed";
    // Later requests keep reporting the connector error, not the plain message used when the peer
    // closes.
    EXPECT_TRUE(
        failureOf(link.client->readCouplerCfg()).startsWith(QStringLiteral("MODBUS ERROR: Connector Error")));
}

TEST(ModbusClient, ResponseWithoutPendingRequestIsDropped) {
    Link link;
    link.peer.send(FakeTcpPeer::frame(0x53, "stray"));
    // The stray frame has to be read while nothing is pending; without the pause it could arrive
    // after the request below and be taken as its answer.
    testsupport::spinFor(50);
    auto r = link.client->readIOSlotsCfg();
    ASSERT_TRUE(link.received(16));
    link.peer.send(FakeTcpPeer::frame(0x53, "real"));
    EXPECT_EQ(runTask(await(r)), QByteArray("real"));
}

TEST(ModbusClient, ConnectFailsWithTheSocketError) {
    quint16 freePort;
    {
        // The probe listens only to learn a port number. Leaving the scope frees the port, so the
        // connect below is refused.
        FakeTcpPeer probe;
        freePort = probe.port();
    }
    auto client = createTcpClient(QStringLiteral("127.0.0.1"), freePort);
    EXPECT_THROW(runTask(client->connect()), SocketError);
    // A client that never got connected fails requests at once, with the same message as one whose
    // peer has closed.
    EXPECT_EQ(failureOf(client->readCouplerCfg()),
              QStringLiteral("MODBUS ERROR: Connector was closed before operation was completed"));
}

// ---- deadlines

namespace {
// Every request chunk is answered with one 0x57 reply per 16-byte request frame.
void answerEveryStatusRequest(FakeTcpPeer& peer) {
    peer.onData = [&peer](const QByteArray& chunk) {
        for (int i = 0; i < chunk.size() / 16; ++i)
            peer.send(FakeTcpPeer::frame(0x57, QByteArray(1, 2)));
        // Keeps the peer's buffer from growing with each request; over 10,000 requests of 16 bytes
        // it would add 160,000 bytes to the heap figure the test compares.
        peer.clearReceived();
    };
}

// The client is taken by reference, so it must outlive the task; callers run the task to its end
// while their Link is still in scope.
QCoro::Task<int> sequentialStatusRequests(ModbusClientImpl& client, int count) {
    int answered = 0;
    for (int i = 0; i < count; ++i) {
        const ModbusResult request = client.requestSystemStatus();
        auto requestInTime = request.withTimeout(5000);
        const auto reply = co_await requestInTime;
        // An empty reply means the wait ran out, so the returned count equals the requested one
        // only if no request timed out.
        if (reply)
            ++answered;
    }
    co_return answered;
}

size_t heapInUse() {
    // Bytes in allocated blocks rather than the size of the process, so memory the allocator
    // merely keeps for reuse doesn't look like a leak.
    return mallinfo2().uordblks;
}
} // namespace

TEST(ModbusClientDeadline, ExpiredRequestClosesTheConnectionAndFailsEverythingOnIt) {
    Link link;
    link.client->requestTimeoutMs = 300;
    int lost = 0;
    QString reason;
    link.client->onConnectionLost = [&](const QString& why) {
        ++lost;
        reason = why;
    };
    QElapsedTimer clock;
    clock.start();
    auto silent = link.client->readCouplerCfg();
    auto other = link.client->requestSlotIDs();
    auto queued = link.client->readCouplerCfg();
    // The two different codes are on the wire, 2 * 16 bytes, while the second 0x51 request waits
    // in the queue.
    ASSERT_TRUE(link.received(32));
    const QString timedOut = QStringLiteral("MODBUS ERROR: Request timed out: function 0x51");
    EXPECT_EQ(failureOf(silent), timedOut);
    // The lower bound is 5 ms under the limit because a timer may fire slightly early.
    EXPECT_GE(clock.elapsed(), 295);
    EXPECT_LT(clock.elapsed(), 1000);
    // The slot request used another function code, yet its error names 0x51: the request that
    // expired gives the reason for the whole connection.
    EXPECT_EQ(failureOf(other), timedOut) << "everything pending on the connection fails the same way";
    EXPECT_EQ(failureOf(queued), timedOut);
    EXPECT_TRUE(waitUntil([&] { return !link.peer.hasClient(); })) << "the connection is closed";
    // One loss is reported for the connection, not one for each of the three failed requests.
    EXPECT_EQ(lost, 1);
    EXPECT_EQ(reason, QStringLiteral("Request timed out: function 0x51"));
    // Nothing more goes out on it: a later request fails at once with the same error.
    const int sent = link.client->connector->transactionCounter;
    EXPECT_EQ(failureOf(link.client->requestSystemStatus()).toStdString(), timedOut.toStdString());
    EXPECT_EQ(link.client->connector->transactionCounter, sent);
    EXPECT_FALSE(link.client->deadlineTimer().isActive());
    EXPECT_EQ(lost, 1);
}

TEST(ModbusClientDeadline, EachRequestsClockStartsWhenItIsSent) {
    Link link;
    link.client->requestTimeoutMs = 300;
    // Every reply comes 200 ms after its request: three in a row take 600 ms, none too late.
    link.peer.onData = [&](const QByteArray&) {
        // The peer is the timer's context object, so a shot still waiting when the peer is
        // destroyed is dropped and doesn't send through a dead reference.
        QTimer::singleShot(200, &link.peer,
                           [&] { link.peer.send(FakeTcpPeer::frame(0x51, "late but in time")); });
    };
    auto first = link.client->readCouplerCfg();
    // Its reply comes about 400 ms after this call, 200 in the queue and 200 on the wire. A clock
    // started here would expire at 300.
    auto second = link.client->readCouplerCfg(); // queued behind the first
    EXPECT_EQ(runTask(await(first)), QByteArray("late but in time"));
    EXPECT_EQ(runTask(await(second)), QByteArray("late but in time"));
    auto third = link.client->readCouplerCfg();
    EXPECT_EQ(runTask(await(third)), QByteArray("late but in time"));
    EXPECT_TRUE(link.peer.hasClient());
    EXPECT_FALSE(link.client->deadlineTimer().isActive()) << "nothing pending, no timer running";
}

TEST(ModbusClientDeadline, LossIsReportedOnceAndNeverForClose) {
    {
        Link link;
        int lost = 0;
        QString reason;
        link.client->onConnectionLost = [&](const QString& why) {
            ++lost;
            reason = why;
        };
        auto pending = link.client->readCouplerCfg();
        ASSERT_TRUE(link.received(16));
        link.peer.closeClient();
        EXPECT_EQ(failureOf(pending),
                  QStringLiteral("MODBUS ERROR: Connector was closed before operation was completed"));
        // Gives a second report the time to arrive; without it the count of 1 would prove only
        // that there was a first.
        testsupport::spinFor(50);
        EXPECT_EQ(lost, 1);
        EXPECT_EQ(reason, QStringLiteral("The coupler closed the connection"));
    }
    {
        Link link;
        link.client->requestTimeoutMs = 100;
        int lost = 0;
        link.client->onConnectionLost = [&](const QString&) { ++lost; };
        auto pending = link.client->readCouplerCfg();
        ASSERT_TRUE(link.received(16));
        runTask(link.client->close());
        testsupport::spinFor(300); // past the deadline
        // Closing completes the pending request with an error, so its caller isn't left suspended.
        EXPECT_TRUE(pending.hasError());
        EXPECT_EQ(lost, 0) << "closing on purpose is no loss, and no deadline fires after it";
    }
}

TEST(ModbusClientDeadline, TenThousandRequestsLeaveNoTimerAndNoMemoryBehind) {
    const ConsoleSink previous = setConsoleSink([](const QString&) {});
    Link link;
    link.client->requestTimeoutMs = 5000;
    answerEveryStatusRequest(link.peer);
    // Gets one-time allocations, such as buffers growing to their working size, done before the
    // baseline is taken, so that the growth below comes from the requests.
    ASSERT_EQ(runTask(sequentialStatusRequests(*link.client, 500)), 500); // warm-up
    // Lets the event loop finish cleanup left over from the last request before the heap is read;
    // the same pause precedes the second reading.
    testsupport::spinFor(20);
    const size_t before = heapInUse();
    ASSERT_EQ(runTask(sequentialStatusRequests(*link.client, 10000), 120000), 10000);
    testsupport::spinFor(20);
    const size_t after = heapInUse();
    setConsoleSink(previous);

    // The client's one deadline timer is stopped, and no timer of any wait is left running.
    EXPECT_FALSE(link.client->deadlineTimer().isActive());
    // Asks the dispatcher as well as the timer object, since a registration can only be ruled out
    // there. The cast is needed because registeredTimers takes a non-const object.
    EXPECT_TRUE(QAbstractEventDispatcher::instance()
                    ->registeredTimers(const_cast<QTimer*>(&link.client->deadlineTimer()))
                    .isEmpty());
    // A timer (or its bookkeeping) left behind per request would be about 5 MB here.
    const auto grown = qint64(after) - qint64(before);
    // 256 KiB over 10,000 requests is about 26 bytes each, so even one small block leaked per
    // request goes over it.
    EXPECT_LT(grown, 256 * 1024) << "heap grew by " << grown << " bytes over 10,000 requests";
}

TEST(ModbusClientDeadline, ConnectToAHostThatNeverAnswersEndsAtItsLimit) {
    testsupport::StuckListener stuck;
    // Port 0 would mean that the listener was not set up, and the connect would then fail for
    // another reason than the time limit.
    ASSERT_NE(stuck.port(), 0);
    auto client = createTcpClient(QStringLiteral("127.0.0.1"), stuck.port());
    client->connectTimeoutMs = 400;
    QElapsedTimer clock;
    clock.start();
    // The type matters: a refused connection gives SocketError, as in the test with the freed
    // port, while running out of time has its own exception.
    EXPECT_THROW(runTask(client->connect()), ConnectTimeoutError);
    EXPECT_GE(clock.elapsed(), 395);
    EXPECT_LT(clock.elapsed(), 1500);
    EXPECT_FALSE(client->connector->socket) << "the abandoned attempt's socket is gone";
}

TEST(ModbusClient, ACallerResumedByItsReplyMayDropTheClient) {
    // The caller resumes inside the socket handler: the cutter and the maps must be settled
    // before, and nothing of the client may be touched after, even with a second frame waiting
    // in the same segment.
    FakeTcpPeer peer;
    auto client = createTcpClient(QStringLiteral("127.0.0.1"), peer.port());
    runTask(client->connect());
    ASSERT_TRUE(waitUntil([&] { return peer.hasClient(); }));
    const ModbusResult first = client->readCouplerCfg();
    const ModbusResult second = client->requestSystemStatus();
    ASSERT_TRUE(waitUntil([&] { return peer.received().size() >= 32; }));
    bool dropped = false;
    // The lambda's captures live in the lambda object, not in the coroutine, so it is kept in a
    // named variable that outlives the suspended task.
    auto dropOnReply = [&]() -> QCoro::Task<void> {
        const QByteArray reply = co_await first;
        EXPECT_EQ(reply, QByteArray("x"));
        client.reset(); // the last owner
        dropped = true;
    };
    // The task starts running here and suspends at its co_await, so the caller is already waiting
    // when the reply arrives.
    QCoro::Task<void> waiting = dropOnReply();
    // One send puts both frames in the client's buffer together. The first resumes the caller,
    // which destroys the client while the second is still uncut.
    peer.send(FakeTcpPeer::frame(0x51, "x") + FakeTcpPeer::frame(0x57, "y"));
    ASSERT_TRUE(waitUntil([&] { return dropped; }));
    // The result outlives the client and reports the close, though its reply had already reached
    // the socket: a destroyed client fails what is pending and delivers nothing more.
    EXPECT_EQ(failureOf(second),
              QStringLiteral("MODBUS ERROR: Connector was closed before operation was completed"));
}
