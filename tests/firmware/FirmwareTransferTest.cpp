// The firmware transfer against the simulated coupler in-process, over 127.0.0.1.

#include "coupler/Tarvek.h"
#include "firmware/FirmwareUpdateSession.h"
#include "firmware/UpdateFirmwarePacket.h"
#include "sim/SimCoupler.h"
#include "sim/SimServer.h"

#include "FakeTcpPeer.h"
#include "LogCapture.h"
#include "RunTask.h"

#include <QElapsedTimer>
#include <QHostAddress>

#include <gtest/gtest.h>

#include <memory>

using namespace tarvek;
using testsupport::FakeTcpPeer;
using testsupport::LogCapture;

namespace {
// The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0 but byte 256 is
// 1. Lost, doubled or swapped pages therefore show when the device's image is compared. There is
// no header or signature, because the session takes the bytes as they are.
QByteArray imageOf(int length) {
    QByteArray b(length, '\0');
    for (int i = 0; i < length; ++i)
        b[i] = char((i * 31 + i / 251) & 0xFF);
    return b;
}

// A coupler object aimed at a simulated coupler, with short time limits.
struct SimFixture {
    // The server is built from the device, so the device has to be declared first; it is then also
    // destroyed after the server.
    sim::SimCoupler device;
    sim::SimServer server{device};
    Tarvek coupler;
    QStringList deviceLines;

    SimFixture() {
        device.logToStderr = false;
        // Port 0 lets the system choose a free port, which the coupler gets from server.port()
        // below.
        EXPECT_TRUE(server.listen(QHostAddress::LocalHost, 0)) << server.errorString().toStdString();
        // The lambda keeps a pointer to this fixture, so the fixture has to stay where it was
        // built and must not be copied or moved.
        QObject::connect(&device, &sim::SimCoupler::lineLogged,
                         [this](const QString& l) { deviceLines << l; });
        coupler.ip = QStringLiteral("127.0.0.1");
        coupler.port = server.port();
        // The timing test below relies on these values: 300 ms for the first attempt and 600 ms
        // for the second give its lower bound of 900 ms.
        coupler.firstAttemptMs = 300;
        coupler.retryAttemptMs = 600;
        coupler.reconnectPauseMs = 20;
    }
    // Counts the device's log lines for function 0x56, so refused and repeated sends count as well
    // as accepted ones.
    int firmwareRequests() const { return int(deviceLines.filter(QStringLiteral(" 0x56 ")).size()); }
};

// Runs a session to its end and records every status line it showed.
struct SessionRun {
    std::unique_ptr<FirmwareUpdateSession> session;
    QStringList messages;
    int finishedCount = 0;

    // Connects the signals but does not start the session. A test can thus look at the session or
    // add a connection of its own before run(), and the first status line is not missed.
    SessionRun(Tarvek& coupler, const QByteArray& image, int watchdogMs = 10000) {
        session = std::make_unique<FirmwareUpdateSession>(coupler, image);
        session->handshakeTimeoutMs = watchdogMs;
        session->startDelayMs = 10;
        session->rebootWaitMs = 10;
        // A change of progress alone brings the same text again, so a text equal to the last one
        // is dropped. One that returns after a different text is recorded again.
        QObject::connect(session.get(), &FirmwareUpdateSession::changed, [this] {
            if (messages.isEmpty() || messages.back() != session->statusMessage())
                messages << session->statusMessage();
        });
        QObject::connect(session.get(), &FirmwareUpdateSession::finished, [this] { ++finishedCount; });
    }
    // Returns false if the session has not finished in time, so callers assert on it before they
    // look at the outcome.
    bool run(int timeoutMs = 20000) {
        session->start();
        return testsupport::waitUntil([this] { return session->isFinished(); }, timeoutMs);
    }
};
} // namespace

TEST(FirmwareTransfer, AThousandByteImageGoesAsFivePages) {
    SimFixture f;
    // One slot is added so that the empty slot list at the end proves it was cleared.
    f.coupler.addSlot(std::unique_ptr<Slot>(new Slot()));
    const QByteArray image = imageOf(1000);
    LogCapture log;
    SessionRun r(f.coupler, image);
    EXPECT_EQ(r.session->totalPages(), 5);
    ASSERT_TRUE(r.run());

    EXPECT_TRUE(r.session->isSuccess());
    EXPECT_FALSE(r.session->hasError());
    EXPECT_EQ(r.session->progress(), 1.0);
    EXPECT_EQ(r.finishedCount, 1);
    EXPECT_EQ(f.firmwareRequests(), 5);
    EXPECT_EQ(f.device.firmwareImage(), image);
    // The last page carries 1000 - 4 * 240 = 40 image bytes; with the 9 header bytes the device
    // sees a request of 49.
    EXPECT_EQ(r.session->packetSize(), 40);
    EXPECT_TRUE(log.contains(QStringLiteral("Sending firmware packet 5/5 - Size: 40 bytes")));
    EXPECT_TRUE(f.deviceLines.filter(QStringLiteral(" 0x56 ")).back().contains(QStringLiteral("49 bytes")))
        << f.deviceLines.filter(QStringLiteral(" 0x56 ")).back().toStdString();
    EXPECT_TRUE(
        log.contains(QStringLiteral("Beginning firmware update: Total pages: 5, Total size: 1000 bytes")));
    // The sending line counts pages from 1 and the acknowledgement line from 0, so 4/5 here is the
    // same last page as 5/5 above.
    EXPECT_TRUE(log.contains(QStringLiteral("Packet 4/5 ACK received successfully")));
    EXPECT_TRUE(log.contains(QStringLiteral("Firmware update completed successfully - total packets: 5")));
    EXPECT_TRUE(log.contains(QStringLiteral("Firmware update process complete - notifying listeners")));
    EXPECT_EQ(r.messages.mid(0, 3), (QStringList{"Establishing connection...", "Sending packet 1 of 5...",
                                                 "Starting firmware update... (Packet 1 of 5)"}));
    EXPECT_EQ(r.messages.back(), "Firmware updated successfully! Reconnecting...");
    // The coupler restarts with the new firmware: disconnected, no slots.
    EXPECT_FALSE(f.coupler.isConnected);
    EXPECT_TRUE(f.coupler.slots.empty());
}

TEST(FirmwareTransfer, SeventyThousandBytesCarryTotalLength4464) {
    SimFixture f;
    const QByteArray image = imageOf(70000);
    SessionRun r(f.coupler, image);
    // 291 full pages hold 69,840 bytes, and the 292nd holds the other 160.
    EXPECT_EQ(r.session->totalPages(), 292);
    ASSERT_TRUE(r.run());
    EXPECT_TRUE(r.session->isSuccess());
    EXPECT_EQ(f.device.firmwareImage(), image); // the device checks totalLength against the low 16 bits
    EXPECT_EQ(UpdateFirmwarePacket::forPage(image, 0).totalLength & 0xFFFF, 4464);
}

// Refusals counted as the page loop sees them: every updateFirmware call sends the packet twice
// (first attempt, reconnect, second attempt), so one refusal of the loop is two of the device.
TEST(FirmwareTransfer, APageRefusedThreeTimesThenAcceptedGoesOn) {
    SimFixture f;
    f.device.faults.nacks[1] = 6; // page 1: three refusals of the loop, then accepted
    f.device.faults.nacks[2] = 6; // page 2 as well: the retry count started again at 0
    LogCapture log;
    SessionRun r(f.coupler, imageOf(1000));
    ASSERT_TRUE(r.run());
    EXPECT_TRUE(r.session->isSuccess());
    EXPECT_EQ(f.device.firmwareImage(), imageOf(1000));
    // Five accepted sends plus six refused ones for each of the two pages make 17.
    EXPECT_EQ(f.firmwareRequests(), 5 + 2 * 6);
    // Status texts count from 1, so the page with index 1 is shown as packet 2.
    EXPECT_TRUE(r.messages.contains("Retrying packet 2... (Attempt 3 of 3)"));
    EXPECT_TRUE(r.messages.contains("Retrying packet 3... (Attempt 3 of 3)"));
    EXPECT_TRUE(r.messages.contains("Reconnecting and retrying... (Packet 2 of 5)"));
    EXPECT_TRUE(r.messages.contains("Performing firmware update... (Packet 2 of 5)"));
    // The log counts from 0, so this line belongs to the page with index 2, which the status texts
    // call packet 3.
    EXPECT_TRUE(log.contains(QStringLiteral("Packet 2/5 NACK received - retry 2/3")));
    EXPECT_TRUE(log.contains(QStringLiteral("Second firmware update attempt completed")));
    // Three retries are still within the limit; only a fourth refusal of the same page would end
    // the update.
    EXPECT_FALSE(log.containsPrefix(QStringLiteral("Max retry count reached")));
}

TEST(FirmwareTransfer, FourRefusalsEndTheUpdate) {
    SimFixture f;
    // Far more refusals than the loop can use up, so page 0 is never accepted.
    f.device.faults.nacks[0] = 1000;
    f.coupler.addSlot(std::unique_ptr<Slot>(new Slot()));
    LogCapture log;
    SessionRun r(f.coupler, imageOf(1000));
    ASSERT_TRUE(r.run());
    EXPECT_FALSE(r.session->isSuccess());
    EXPECT_TRUE(r.session->hasError());
    EXPECT_EQ(r.session->statusMessage(), "Max retry count reached. Update failed.");
    // Progress stays at 0 because no page was acknowledged.
    EXPECT_EQ(r.session->progress(), 0.0);
    EXPECT_EQ(f.firmwareRequests(), 8); // four calls, each sending twice
    // The page's first call and its three retries each log one failed first attempt.
    EXPECT_EQ(log.lines().filter(QStringLiteral("First firmware update attempt failed")).size(), 4);
    EXPECT_TRUE(log.contains(QStringLiteral("Packet 0/5 NACK received - retry 3/3")));
    EXPECT_TRUE(log.contains(QStringLiteral("Max retry count reached for packet 0 - update failed")));
    EXPECT_EQ(f.coupler.slots.size(), 1u); // a failure leaves the station alone
}

// A time-out is not a refusal: it is repeated once inside updateFirmware after a reconnect and
// then ends the update, without the page loop's three retries.
TEST(FirmwareTransfer, ASilentDeviceTakesTheReconnectPathAndFailsThePage) {
    SimFixture f;
    f.device.faults.silent.insert(0x56);
    LogCapture log;
    // The watchdog's 200 ms are shorter than the 300 ms of the first attempt, so it fires while
    // that attempt is still waiting. It changes the status text but does not end the session.
    SessionRun r(f.coupler, imageOf(1000), /*watchdogMs=*/200);
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(r.run());
    const qint64 took = clock.elapsed();
    EXPECT_TRUE(r.session->hasError());
    EXPECT_EQ(r.session->statusMessage(),
              "Failed to send packet 1: Exception: Firmware update failed after retry");
    // First attempt (300 ms), reconnect (20 ms + connect), second attempt (600 ms).
    EXPECT_GE(took, 900);
    // The first attempt and the one after the reconnect; a retry by the page loop would add two
    // more.
    EXPECT_EQ(f.firmwareRequests(), 2);
    // The watchdog showed its text in between; the transfer went on.
    const QStringList expected = {
        "Establishing connection...",
        "Sending packet 1 of 5...",
        "Starting firmware update... (Packet 1 of 5)",
        "Connection timeout. Please check device connection and try again.",
        "Reconnecting and retrying... (Packet 1 of 5)",
        "Performing firmware update... (Packet 1 of 5)",
        "Failed to send packet 1: Exception: Firmware update failed after retry",
    };
    EXPECT_EQ(r.messages, expected);
    EXPECT_TRUE(log.contains(QStringLiteral("Initial handshake timeout after 10 seconds")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("First firmware update attempt timed out - will retry after reconnection")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("Error in updateFirmware: Exception: Firmware update failed after retry")));
    EXPECT_TRUE(log.contains(
        QStringLiteral("Error sending firmware packet 1: Exception: Firmware update failed after retry")));
    EXPECT_FALSE(log.containsPrefix(QStringLiteral("Recovery reconnection"))); // a time-out is passed on
}

TEST(FirmwareTransfer, AnErrorResponseTakesTheRecoveryPath) {
    SimFixture f;
    // The key is the function code and the value the Modbus exception code: 4 is the one reported
    // as Server Failure. It is not a count, so the final attempt fails as well.
    f.device.faults.exceptions[0x56] = 4;
    LogCapture log;
    SessionRun r(f.coupler, imageOf(1000));
    ASSERT_TRUE(r.run());
    EXPECT_EQ(r.session->statusMessage(), "Failed to send packet 1: MODBUS ERROR: Server Failure");
    EXPECT_TRUE(r.messages.contains("Error occurred, attempting recovery... (Packet 1 of 5)"));
    EXPECT_TRUE(r.messages.contains("Retrying firmware update... (Packet 1 of 5)"));
    EXPECT_TRUE(log.contains(QStringLiteral("Recovery reconnection successful - final attempt")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Final firmware update attempt failed: MODBUS ERROR: Server Failure")));
    // The failed request and the final attempt after the recovery. The error then leaves
    // updateFirmware as an exception, which ends the update without page retries.
    EXPECT_EQ(f.firmwareRequests(), 2);
}

// If no connection can be made, updateFirmware returns two zero bytes instead of throwing. Byte 1
// being zero, the page loop would read this as a refusal.
TEST(FirmwareTransfer, NoCouplerMeansNack) {
    Tarvek coupler;
    coupler.ip = QStringLiteral("127.0.0.1");
    {
        FakeTcpPeer probe;
        coupler.port = probe.port(); // nobody listens here once the probe is gone
    }
    const QByteArray reply = testsupport::runTask(coupler.updateFirmware(QByteArray(20, 'x'), {}));
    EXPECT_EQ(reply, QByteArray(2, '\0'));
}

// Replies as the page loop reads them: byte 1 decides; a one-byte reply is a range error.
TEST(FirmwareTransfer, ReplyBytes) {
    // In 0100 the first byte is set but byte 1 is zero, so the attempt is refused and a second one
    // follows. 00ff shows that byte 1 need not be exactly 1 to accept.
    const struct {
        QByteArray firstReply;
        QByteArray secondReply; // after a refused first attempt
        bool success;
        const char* message;
    } cases[] = {
        {QByteArray::fromHex("0001"), {}, true, nullptr},
        {QByteArray::fromHex("0100"), QByteArray::fromHex("00ff"), true, nullptr},
        {QByteArray::fromHex("0100"), QByteArray::fromHex("01"), false,
         "Failed to send packet 1: Firmware packet reply of 1 byte(s) has no acknowledgement byte"},
    };
    for (const auto& c : cases) {
        FakeTcpPeer peer;
        int requests = 0;
        // Answers every chunk as one request. The transaction number, high byte first in the first
        // two bytes, is sent back so that the reply matches its request. A case without a second
        // reply repeats the first.
        peer.onData = [&](const QByteArray& chunk) {
            const quint16 tid = quint16((quint8(chunk[0]) << 8) | quint8(chunk[1]));
            ++requests;
            peer.send(FakeTcpPeer::frame(
                0x56, requests == 1 || c.secondReply.isEmpty() ? c.firstReply : c.secondReply, tid));
        };
        Tarvek coupler;
        coupler.ip = QStringLiteral("127.0.0.1");
        coupler.port = peer.port();
        coupler.reconnectPauseMs = 10;
        // 200 bytes are less than one page of 240, so a single acknowledgement completes the
        // update.
        SessionRun r(coupler, imageOf(200)); // one page
        ASSERT_TRUE(r.run(5000));
        EXPECT_EQ(r.session->isSuccess(), c.success) << c.firstReply.toHex().constData();
        if (c.message) {
            EXPECT_EQ(r.session->statusMessage(), c.message);
        }
    }
}

TEST(FirmwareTransfer, ClosingTheDialogStopsBeforeTheNextPage) {
    SimFixture f;
    f.coupler.addSlot(std::unique_ptr<Slot>(new Slot()));
    // Fifty pages leave plenty still to send when the session is closed after the first progress.
    SessionRun r(f.coupler, imageOf(240 * 50));
    // Progress leaves 0 only once a page has been acknowledged, so the close comes between two
    // pages. Later changes may call close() again.
    QObject::connect(r.session.get(), &FirmwareUpdateSession::changed, [&r] {
        if (r.session->progress() > 0.0)
            r.session->close();
    });
    // A closed session still has to reach its finished state, or this wait would run out.
    ASSERT_TRUE(r.run());
    // Closing is an outcome of its own, neither success nor error.
    EXPECT_FALSE(r.session->isSuccess());
    EXPECT_FALSE(r.session->hasError());
    // A second packet may already be on its way when the close arrives.
    EXPECT_LE(f.firmwareRequests(), 2);
    // Unlike after a completed update, the slots and the connection are kept, because the device
    // has not restarted.
    EXPECT_EQ(f.coupler.slots.size(), 1u);
    EXPECT_TRUE(f.coupler.isConnected);
}
