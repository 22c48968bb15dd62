// The standard Modbus functions over the coupler client: limits checked before sending, replies
// checked against their requests, and a round trip through the simulated coupler.

#include "link/StandardModbus.h"
#include "link/Exceptions.h"
#include "link/ModbusConnection.h"
#include "sim/SimCoupler.h"
#include "sim/SimServer.h"

#include "FakeTcpPeer.h"
#include "RunTask.h"

#include <gtest/gtest.h>

#include <functional>

using namespace tarvek;
using testsupport::FakeTcpPeer;
using testsupport::runTask;
using testsupport::waitUntil;

namespace {

// One connected client and server pair for a single test. The member order matters: the peer must
// exist before its port is passed to createTcpClient, and the client before StandardModbus takes
// it.
struct Link {
    FakeTcpPeer peer;
    std::shared_ptr<ModbusClientImpl> client = createTcpClient(QStringLiteral("127.0.0.1"), peer.port());
    StandardModbus modbus{client};
    Link() {
        runTask(client->connect());
        // The client's connect can finish before the peer has accepted the socket, so this waits
        // until the peer holds a client it can send to.
        EXPECT_TRUE(waitUntil([&] { return peer.hasClient(); }));
    }
    // Answers every request with this PDU (function code byte and payload).
    void answer(quint8 fc, const QByteArray& payload) {
        // Bytes 0 and 1 of a Modbus TCP request are its transaction id, high byte first, and the
        // reply repeats it so that the client can pair the two: 01 02 gives 0x0102. The quint8
        // casts keep a byte above 0x7f from being sign-extended. One chunk is taken as one
        // request, which fits tests that await each reply.
        onRequest = [this, fc, payload](const QByteArray& frame) {
            peer.send(FakeTcpPeer::frame(fc, payload, quint16((quint8(frame[0]) << 8) | quint8(frame[1]))));
        };
        peer.onData = [this](const QByteArray& chunk) { onRequest(chunk); };
    }
    std::function<void(const QByteArray&)> onRequest;
};

// Runs the task and turns its exception into text, so that a test can compare messages. A task
// that succeeds gives a marker that no expected error text equals.
template <typename T> QString failureOf(QCoro::Task<T> task) {
    try {
        runTask(std::move(task), 5000);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<no failure>");
}

} // namespace

TEST(StandardModbus, QuantitiesBeyondTheLimitsAreRefusedBeforeSending) {
    Link link;
    const QString amount = QStringLiteral("MODBUS ERROR: Amount Exception");
    struct Case {
        const char* name;
        std::function<QString()> run;
    };
    // The numbers sit one past each limit: 2000 bits or 125 registers read, 1968 coils or 123
    // registers written. Zero is refused with the same text. The lambdas hold link by reference,
    // so they must run while it lives.
    const std::vector<Case> cases = {
        {"2001 coils", [&] { return failureOf(link.modbus.readCoils(0, 2001)); }},
        {"2001 discrete inputs", [&] { return failureOf(link.modbus.readDiscreteInputs(0, 2001)); }},
        {"0 coils", [&] { return failureOf(link.modbus.readCoils(0, 0)); }},
        {"126 holding registers", [&] { return failureOf(link.modbus.readHoldingRegisters(0, 126)); }},
        {"126 input registers", [&] { return failureOf(link.modbus.readInputRegisters(0, 126)); }},
        {"1969 coils written",
         [&] { return failureOf(link.modbus.writeMultipleCoils(0, std::vector<bool>(1969))); }},
        {"124 registers written",
         [&] { return failureOf(link.modbus.writeMultipleRegisters(0, std::vector<quint16>(124))); }},
        {"no registers written", [&] { return failureOf(link.modbus.writeMultipleRegisters(0, {})); }},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.run(), amount) << c.name;
    // The quantity 100 is allowed by itself, but the last address would be 65500 + 99 = 65599.
    // Only the failure is checked here, not its wording.
    EXPECT_NE(failureOf(link.modbus.readHoldingRegisters(65500, 100)), QStringLiteral("<no failure>"))
        << "a range past address 65535";
    // Gives a request sent by mistake time to reach the peer. Without the wait the buffer could
    // look empty while bytes were still on their way.
    testsupport::spinFor(50);
    EXPECT_TRUE(link.peer.received().isEmpty())
        << "nothing was sent: " << link.peer.received().toHex().constData();

    // At the limits the requests go out as the protocol frames them.
    EXPECT_EQ(stdmodbus::readRequest(stdmodbus::fcReadCoils, 0, 2000).toHex(), QByteArray("000007d0"));
    // Address, then quantity, two bytes each with the high byte first: 7 is 0007 and 125 is 007d.
    EXPECT_EQ(stdmodbus::readRequest(stdmodbus::fcReadHoldingRegisters, 7, 125).toHex(),
              QByteArray("0007007d"));
    // Five bytes come before the data: address, quantity and a one-byte data count. 1968 coils
    // fill 1968 / 8 = 246 bytes, and 123 registers of two bytes also make 246.
    EXPECT_EQ(stdmodbus::writeMultipleCoilsRequest(0, std::vector<bool>(1968, true)).size(), 5 + 246);
    EXPECT_EQ(stdmodbus::writeMultipleRegistersRequest(1, std::vector<quint16>(123, 0x1234)).size(), 5 + 246);
    // Nine coils need two bytes. Coils 0, 2 and 3 of the list give 1 + 4 + 8 = 0x0d, and the ninth
    // is bit 0 of the second byte; the unused bits stay zero.
    EXPECT_EQ(
        stdmodbus::writeMultipleCoilsRequest(3, {true, false, true, true, false, false, false, false, true})
            .toHex(),
        QByteArray("00030009020d01"));
    EXPECT_EQ(stdmodbus::writeSingleCoilRequest(4, true).toHex(), QByteArray("0004ff00"));
}

TEST(StandardModbus, RepliesThatDoNotAnswerTheRequestAreErrors) {
    struct Case {
        const char* name;
        // The function code the peer replies with. 0x83 is code 3 with the high bit set, which
        // marks an exception whose payload is a single code byte.
        quint8 fc;
        QByteArray reply;
        std::function<QString(StandardModbus&)> run;
        QString expected; // start of the error text
    };
    const QString malformed = QStringLiteral("MODBUS ERROR: Malformed reply: ");
    // The rows break different rules. For 16 coils 0100 announces one byte where two are needed,
    // while 02ff announces two and carries one. 06000100020003 is consistent in itself but holds
    // three registers where two were asked for.
    const std::vector<Case> cases = {
        {"coil byte count too small", 1, QByteArray::fromHex("0100"),
         [](StandardModbus& m) { return failureOf(m.readCoils(0, 16)); }, malformed},
        {"coil data shorter than its count", 1, QByteArray::fromHex("02ff"),
         [](StandardModbus& m) { return failureOf(m.readCoils(0, 16)); }, malformed},
        {"empty discrete reply", 2, QByteArray(),
         [](StandardModbus& m) { return failureOf(m.readDiscreteInputs(0, 3)); }, malformed},
        {"registers short by one byte", 3, QByteArray::fromHex("04000102"),
         [](StandardModbus& m) { return failureOf(m.readHoldingRegisters(0, 2)); }, malformed},
        {"registers with more than asked", 4, QByteArray::fromHex("06000100020003"),
         [](StandardModbus& m) { return failureOf(m.readInputRegisters(0, 2)); }, malformed},
        {"single coil echo of another address", 5, QByteArray::fromHex("0009ff00"),
         [](StandardModbus& m) { return failureOf(m.writeSingleCoil(8, true)); }, malformed},
        {"multiple registers echo of another quantity", 16, QByteArray::fromHex("00000001"),
         [](StandardModbus& m) {
             return failureOf(m.writeMultipleRegisters(0, {1, 2}));
         },
         malformed},
        {"exception reply", 0x83, QByteArray::fromHex("02"),
         [](StandardModbus& m) { return failureOf(m.readHoldingRegisters(0, 2)); },
         QStringLiteral("MODBUS ERROR: Illegal Address")},
    };
    for (const Case& c : cases) {
        // A new connection per case, so that whatever a rejected reply leaves behind in the client
        // cannot affect the next row.
        Link link;
        link.answer(c.fc, c.reply);
        const QString text = c.run(link.modbus);
        EXPECT_TRUE(text.startsWith(c.expected)) << c.name << ": " << text.toStdString();
    }
    // A well-formed reply decodes bit by bit, low bit first.
    EXPECT_EQ(stdmodbus::decodeBits(QByteArray::fromHex("020d01"), 9),
              (std::vector<bool>{true, false, true, true, false, false, false, false, true}));
}

TEST(StandardModbus, WritesAreSeenByLaterReadsOfTheSimulatedCoupler) {
    sim::SimCoupler device({"TK-206", "TK-503"});
    device.logToStderr = false;
    QStringList lines;
    QObject::connect(&device, &sim::SimCoupler::lineLogged, [&](const QString& l) { lines << l; });
    sim::SimServer server(device);
    // Port 0 lets the system pick a free port, so server.port() is read only after listen has
    // succeeded.
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    auto client = createTcpClient(QStringLiteral("127.0.0.1"), server.port());
    runTask(client->connect());
    StandardModbus modbus(client);

    runTask(modbus.writeMultipleCoils(0, {true, false, true}));
    runTask(modbus.writeSingleCoil(7, true));
    // Coils 0 to 2 come from the first write and coil 7 from the second. The false values between
    // them show that neither write touched its neighbours.
    EXPECT_EQ(runTask(modbus.readCoils(0, 8)),
              (std::vector<bool>{true, false, true, false, false, false, false, true}));
    runTask(modbus.writeMultipleRegisters(2, {4095, 1000}));
    runTask(modbus.writeSingleRegister(7, 77));
    EXPECT_EQ(runTask(modbus.readHoldingRegisters(0, 8)),
              (std::vector<quint16>{0, 0, 4095, 1000, 0, 0, 0, 77}));
    // The test writes nothing at 200 and 201, so these values come from the simulated coupler
    // itself.
    EXPECT_EQ(runTask(modbus.readHoldingRegisters(200, 2)), (std::vector<quint16>{0, 2}));
    // Discrete inputs and input registers: none in this station, so the coupler refuses them.
    EXPECT_EQ(failureOf(modbus.readInputRegisters(0, 1)), QStringLiteral("MODBUS ERROR: Illegal Address"));
    EXPECT_FALSE(lines.filter(QStringLiteral("2 registers from 2 written: 4095 1000")).isEmpty())
        << lines.join('\n').toStdString();
}
