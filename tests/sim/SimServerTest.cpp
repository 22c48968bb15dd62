// The simulator over TCP: the link's Modbus client and raw sockets against SimServer, every
// fault switch, and malformed frames.

#include "SimTestUtil.h"

#include "link/Exceptions.h"
#include "link/ModbusConnection.h"
#include "sim/SimCoupler.h"
#include "sim/SimServer.h"
#include "sim/SystemBlock.h"

#include "LogCapture.h"
#include "RunTask.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace tarvek;
using namespace tarvek::sim;
using namespace simtest;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// runTask accepts only a QCoro::Task, so this wraps the client's awaitable result in one.
QCoro::Task<QByteArray> await(ModbusResult r) {
    co_return co_await r;
}
// Yields nullopt when the time runs out. The request itself is not cancelled: the same
// ModbusResult can be awaited again and still deliver its reply, which the delay test relies on.
QCoro::Task<std::optional<QByteArray>> awaitFor(ModbusResult r, int ms) {
    auto limited = r.withTimeout(ms);
    co_return co_await limited;
}

// Turns the outcome into text that a test can compare. A success gives a marker that matches no
// error message, and a timeout of runTask is caught as well and returns its own message, so
// neither can pass for the expected failure.
QString failureOf(ModbusResult r) {
    try {
        runTask(await(r), 5000);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no failure>");
}

// A simulated coupler on a free loopback port.
struct Sim {
    // The device must be declared before the server, which is constructed from it; members are
    // destroyed in reverse order, so the server also goes first.
    SimCoupler device{{QStringLiteral("TK-101"), QStringLiteral("TK-402"), QStringLiteral("TK-503")}};
    SimServer server{device};
    Sim() {
        device.logToStderr = false;
        // A short limit keeps the tests with unfinished frames quick. Their waiting times are
        // chosen around these 300 ms.
        server.partialFrameTimeoutMs = 300;
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    }
    // Returns a client that is already connected. The port is read at each call, so a client made
    // after the server has moved reaches the new port.
    std::shared_ptr<ModbusClientImpl> client() {
        auto c = createTcpClient(QStringLiteral("127.0.0.1"), server.port());
        runTask(c->connect());
        return c;
    }
};

// A plain socket that records what arrives and in how many pieces.
struct RawPeer {
    QTcpSocket socket;
    QByteArray received;
    // Counts readyRead signals, not TCP segments: segments that arrive close together may be
    // reported as one.
    int chunks = 0;
    bool closed = false;
    // The handlers are connected before the socket, so no early data or disconnect is missed. They
    // run only while the event loop does, which is why the tests look at the results through
    // waitBytes and waitClosed.
    explicit RawPeer(quint16 port) {
        QObject::connect(&socket, &QTcpSocket::readyRead, [this] {
            received += socket.readAll();
            ++chunks;
        });
        QObject::connect(&socket, &QTcpSocket::disconnected, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(socket.waitForConnected(2000));
    }
    // Flushing hands the bytes to the system at once instead of in a later round of the event
    // loop, so that two sends can arrive as separate pieces.
    void send(const QByteArray& bytes) {
        socket.write(bytes);
        socket.flush();
    }
    bool waitBytes(int n, int ms = 2000) {
        return waitUntil([&] { return received.size() >= n; }, ms);
    }
    bool waitClosed(int ms = 2000) {
        return waitUntil([&] { return closed; }, ms);
    }
};

// Builds a Modbus TCP request. The length field counts the unit, the function code and the data:
// with the eight bytes of readRequest() it is 10, and the whole frame has 16 bytes. Passing a
// length puts a false one in the header.
QByteArray frame(int fc, const QByteArray& data, int tid = 1, int unit = 1, int protocol = 0,
                 int length = -1) {
    // Unset is a negative number because 0 is itself a length that the malformed-frame test sends.
    if (length < 0)
        length = int(data.size()) + 2;
    return words({tid, protocol, length}) + bytes({unit, fc}) + data;
}

// The system picks the port, and the probe gives it up on return so that the simulator can bind
// it.
quint16 freePort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace

TEST(SimServer, AnswersTheConfiguratorsClient) {
    Sim sim;
    auto client = sim.client();
    EXPECT_EQ(runTask(await(client->requestSlotIDs())).toHex(' '),
              QByteArray("04 a0 00 e8 34 60 55 f0 44 05 55 e8"));
    const QByteArray block = runTask(await(client->readCouplerCfg()));
    ASSERT_EQ(block.size(), 179);
    EXPECT_EQ(block.left(4).toHex(' '), QByteArray("7f 00 00 01"))
        << "the block states where the coupler listens";
    // The block stores the port low byte first, unlike the words of a Modbus frame: 5020 (0x139C)
    // would be 9C 13.
    EXPECT_EQ(quint8(block[12]) | (quint8(block[13]) << 8), sim.server.port());
    EXPECT_EQ(runTask(await(client->requestSystemStatus())).toHex(), QByteArray("02"));
    // Reads two registers from address 200. The payload starts with its byte count, 4, followed by
    // the words 0 and 2.
    EXPECT_EQ(runTask(await(client->executeFunction(3, words({200, 2})))).toHex(' '),
              QByteArray("04 00 00 00 02"));
    EXPECT_FALSE(runTask(await(client->writeModbusAddrTable(sim.device.addressTable()))).isEmpty());
    runTask(client->close());
}

TEST(SimServer, DelayFaultHoldsEveryReply) {
    Sim sim;
    sim.device.faults.delayMs = 300;
    auto client = sim.client();
    QElapsedTimer clock;
    clock.start();
    auto status = client->requestSystemStatus();
    // Giving up after half the delay must find no reply yet; the next line awaits the same request
    // and gets it.
    EXPECT_FALSE(runTask(awaitFor(status, 150)).has_value());
    EXPECT_EQ(runTask(await(status)).toHex(), QByteArray("02"));
    // Ten milliseconds less than the delay, because a timer may fire slightly early.
    EXPECT_GE(clock.elapsed(), 290);
}

TEST(SimServer, SilentFaultNeverAnswersThatCode) {
    Sim sim;
    sim.device.faults.silent = {0x57};
    auto client = sim.client();
    // The silenced request goes out first, so the answer to the second one also shows that an
    // unanswered request does not hold up those behind it.
    auto status = client->requestSystemStatus();
    EXPECT_EQ(runTask(await(client->readCouplerCfg())).size(), 179) << "other codes are still answered";
    EXPECT_FALSE(runTask(awaitFor(status, 300)).has_value());
}

TEST(SimServer, ExceptionFaultBecomesTheClientsTypedError) {
    Sim sim;
    auto client = sim.client();
    struct Case {
        int fc;
        int code;
        const char* text;
    };
    // Codes 2 and 11 have a text of their own in the client; 9 has none and is reported by number.
    for (const Case& k : {Case{0x51, 2, "MODBUS ERROR: Illegal Address"},
                          Case{0x49, 9, "MODBUS ERROR: Unknown error code: 9"},
                          Case{0x57, 11, "MODBUS ERROR: Gateway Problem"}}) {
        // The assignment replaces the whole map, so just one fault is active in each round. It
        // takes effect on the connection that is already open.
        sim.device.faults.exceptions = {{k.fc, k.code}};
        EXPECT_EQ(failureOf(client->executeFunction(k.fc, readRequest())), QString::fromLatin1(k.text));
    }
}

TEST(SimServer, NackFaultRefusesAFirmwarePage) {
    Sim sim;
    // Refuse page 0 once. The refusal is used up by the first attempt, so sending the identical
    // page again succeeds: the reply changes from 00 00 to 00 01.
    sim.device.faults.nacks[0] = 1;
    auto client = sim.client();
    // One page of three bytes: 1, 2, 255 (checksum 2).
    const QByteArray page = QByteArray::fromHex("0300030002000001000102ff");
    EXPECT_EQ(runTask(await(client->writeUpdateFirmware(page))).toHex(' '), QByteArray("00 00"));
    EXPECT_EQ(runTask(await(client->writeUpdateFirmware(page))).toHex(' '), QByteArray("00 01"));
    // Just the three data bytes end up in the image, and only once, although the page was sent
    // twice.
    EXPECT_EQ(sim.device.firmwareImage(), QByteArray::fromHex("0102ff"));
}

TEST(SimServer, DropAfterFaultClosesOnTheNextFrame) {
    Sim sim;
    // Two frames are answered; the third closes the connection instead of getting a reply.
    sim.device.faults.dropAfter = 2;
    auto client = sim.client();
    runTask(await(client->requestSystemStatus()));
    runTask(await(client->requestSlotIDs()));
    EXPECT_EQ(failureOf(client->requestSystemStatus()),
              QStringLiteral("MODBUS ERROR: Connector was closed before operation was completed"));
    auto fresh = sim.client();
    EXPECT_EQ(runTask(await(fresh->requestSystemStatus())).toHex(), QByteArray("02"))
        << "counted per connection";
}

TEST(SimServer, SplitFaultSendsEveryReplyInTwoSegments) {
    Sim sim;
    sim.device.faults.split = true;
    RawPeer peer(sim.server.port());
    peer.send(frame(0x57, readRequest(), 0x0102));
    // Nine bytes are the whole reply: seven of header, the function code and one status byte.
    ASSERT_TRUE(peer.waitBytes(9));
    EXPECT_EQ(peer.received.toHex(' '), QByteArray("01 02 00 00 00 03 01 57 02"));
    EXPECT_GE(peer.chunks, 2);

    auto client = sim.client();
    EXPECT_EQ(runTask(await(client->requestSlotIDs())).size(), 12) << "the client puts the halves together";
}

TEST(SimServer, MalformedFramesCloseTheConnectionOrGetAnException) {
    Sim sim;
    struct Closing {
        const char* name;
        QByteArray bytes;
    };
    // The length must cover at least the unit and the function code, so 0 and 1 are impossible.
    // The fourth frame announces 12 bytes but brings 6, and the last stops before its length
    // field; these two are closed by the partial-frame limit, well within the 2 s of waitClosed.
    const std::vector<Closing> closing{
        {"length 0", frame(0x57, {}, 1, 1, 0, 0)},
        {"length 1", frame(0x57, {}, 1, 1, 0, 1)},
        {"length beyond any request", frame(0x52, QByteArray(100, '\0'), 1, 1, 0, 0xFFFF)},
        {"length beyond what arrives", frame(0x57, QByteArray(4, '\0'), 1, 1, 0, 12)},
        {"header alone, never finished", words({1, 0})},
    };
    for (const Closing& k : closing) {
        RawPeer peer(sim.server.port());
        peer.send(k.bytes);
        EXPECT_TRUE(peer.waitClosed()) << k.name;
        EXPECT_TRUE(peer.received.isEmpty()) << k.name;
    }
    struct Refused {
        const char* name;
        QByteArray bytes;
        const char* reply;
    };
    // An exception reply is the function code with its top bit set, then the reason: 0x41 becomes
    // c1 with 01 (illegal function), 0x51 becomes d1 with 03 (illegal data value).
    const std::vector<Refused> refused{
        {"unknown function", frame(0x41, readRequest()), "c1 01"},
        {"read registers with three bytes", frame(3, bytes({0, 1, 0})), "83 03"},
        {"read system block without payload", frame(0x51, {}), "d1 03"},
        {"write I/O block of 10 bytes", frame(0x52, QByteArray(10, '\0')), "d2 03"},
    };
    for (const Refused& k : refused) {
        RawPeer peer(sim.server.port());
        peer.send(k.bytes);
        ASSERT_TRUE(peer.waitBytes(9)) << k.name;
        // Skips the seven header bytes, leaving the function code and the exception code.
        EXPECT_EQ(peer.received.mid(7).toHex(' '), QByteArray(k.reply)) << k.name;
        // A well-framed request that is refused must not cost the peer its connection, unlike the
        // broken framing above.
        EXPECT_FALSE(peer.closed) << k.name;
    }
    auto client = sim.client();
    EXPECT_EQ(runTask(await(client->requestSystemStatus())).toHex(), QByteArray("02")) << "still serving";
}

TEST(SimServer, EchoesTheHeaderAndCutsFramesFromTheStream) {
    Sim sim;
    RawPeer peer(sim.server.port());
    // A frame of another protocol is ignored; two frames in one segment are answered in order;
    // a frame split across segments is answered once it is whole.
    const QByteArray second = frame(0x49, readRequest(), 0x0003, 0xFF);
    // One write carries a frame with protocol 1, a complete frame with transaction 0x1234 and unit
    // 7, and the first five bytes of a third.
    peer.send(frame(0x57, readRequest(), 0x0001, 1, 1) + frame(0x57, readRequest(), 0x1234, 7) +
              second.left(5));
    // Lets the server read the incomplete frame before its rest is sent, while staying far below
    // the 300 ms limit.
    testsupport::spinFor(50);
    peer.send(second.mid(5));
    // The second reply has 20 bytes: six up to and including the length field, then the 14 (0x0e)
    // it announces, namely unit, function code and 12 bytes of slot IDs.
    ASSERT_TRUE(peer.waitBytes(9 + 20));
    EXPECT_EQ(peer.received.left(9).toHex(' '), QByteArray("12 34 00 00 00 03 07 57 02"));
    EXPECT_EQ(peer.received.mid(9, 8).toHex(' '), QByteArray("00 03 00 00 00 0e ff 49"));
    // Leaves time for a surplus reply, such as one to the ignored frame, so that the exact size
    // below means something.
    testsupport::spinFor(50);
    EXPECT_EQ(peer.received.size(), 29);
}

TEST(SimServer, NetworkChangeDropsConnectionsAndMovesThePort) {
    Sim sim;
    auto client = sim.client();
    // Starts from the current settings so that the port is the only difference in the block that
    // is written.
    SimSettings moved = sim.device.settings;
    moved.port = freePort();
    EXPECT_EQ(runTask(await(client->writeCouplerCfg(SystemBlock::encode(moved)))).toHex(' '),
              QByteArray("00 01"));
    // The write is acknowledged over the old connection and the port changes afterwards, so the
    // test has to wait for it.
    ASSERT_TRUE(waitUntil([&] { return sim.server.port() == moved.port; }));
    // Compares only the 14 characters of the prefix; any error of the link will do here.
    EXPECT_EQ(failureOf(client->requestSystemStatus()).left(14), QStringLiteral("MODBUS ERROR: "));

    auto again = sim.client();
    const QByteArray block = runTask(await(again->readCouplerCfg()));
    EXPECT_EQ(quint8(block[12]) | (quint8(block[13]) << 8), moved.port);
}

TEST(SimServer, PartialFrameLimitCountsFromTheLastProgress) {
    Sim sim; // partial-frame limit 300 ms
    RawPeer peer(sim.server.port());
    // A write of 300 bytes trickles in, 10 bytes every 100 ms: about 3 s in all, ten times the
    // limit, but never 300 ms without progress. The connection stays and the write is answered.
    const QByteArray request = frame(0x52, QByteArray(290, '\0'));
    // The frame has 298 bytes, so it goes out in 30 pieces, the last one of 8 bytes because mid()
    // stops at the end.
    for (int off = 0; off < request.size(); off += 10) {
        peer.send(request.mid(off, 10));
        testsupport::spinFor(100);
        ASSERT_FALSE(peer.closed) << "closed after " << off + 10 << " bytes";
    }
    ASSERT_TRUE(peer.waitBytes(9));
    // Byte 7 is the function code after the header; 0xD2 is 0x52 with the exception bit.
    EXPECT_EQ(quint8(peer.received[7]), 0xD2) << "answered (the simulator refuses a 290-byte block)";
    EXPECT_FALSE(peer.closed);

    // A frame that stops arriving is still cut off after the limit.
    QElapsedTimer t;
    t.start();
    peer.send(frame(0x57, readRequest()).left(5));
    EXPECT_TRUE(peer.waitClosed(3000));
    // The lower bound shows that the limit was waited for and the connection not cut at once; 50
    // ms are left for timer tolerance.
    EXPECT_GE(t.elapsed(), 250);
}

TEST(SimServer, CloseOnFaultClosesTheConnectionUnansweredOnThatCode) {
    Sim sim;
    // Only 0x51 is affected: the status request before it is answered normally on the same
    // connection.
    sim.device.faults.closeOn = {0x51};
    auto client = sim.client();
    EXPECT_EQ(runTask(await(client->requestSystemStatus())).toHex(), QByteArray("02"));
    EXPECT_EQ(failureOf(client->readCouplerCfg()),
              QStringLiteral("MODBUS ERROR: Connector was closed before operation was completed"));
}

TEST(SimServer, RepliesToAClientThatHasGoneAreCountedNotWritten) {
    Sim sim;
    // The delay keeps both replies pending long enough for the peer to vanish before they are due.
    sim.device.faults.delayMs = 100;
    QStringList log;
    QObject::connect(&sim.device, &SimCoupler::lineLogged, [&log](const QString& l) { log << l; });
    testsupport::LogCapture qt;
    {
        RawPeer peer(sim.server.port());
        peer.send(frame(0x57, readRequest()) + frame(0x49, readRequest(), 2));
        // A log line for 0x49, the second request, shows that the simulator has handled both
        // frames. Aborting earlier could lose a request, and the count of 2 below would not be
        // reached.
        ASSERT_TRUE(waitUntil([&] { return log.filter(QStringLiteral("0x49")).size() == 1; }));
        peer.socket.abort(); // gone before the delayed replies are due
    }
    ASSERT_TRUE(waitUntil([&] { return sim.server.connectionCount() == 0; }));
    EXPECT_EQ(sim.device.repliesToClosedClients, 2);
    EXPECT_FALSE(log.filter(QStringLiteral(" disconnected (2 replies not sent)")).isEmpty())
        << log.join('\n').toStdString();
    // Qt logs a QIODevice warning when a closed socket is written to, so the absence of such a
    // line shows that no write was tried.
    EXPECT_TRUE(qt.lines().filter(QStringLiteral("QIODevice")).isEmpty())
        << qt.lines().join('\n').toStdString();
}
