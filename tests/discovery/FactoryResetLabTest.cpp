// The factory-reset procedure over the lab link against the simulator's UDP side: the states,
// their messages and log lines, the listeners for the restart notice and the closing rules.

#include "LabCouplers.h"

#include "common/Errors.h"
#include "discovery/Discovery.h"
#include "discovery/FactoryResetProcedure.h"
#include "discovery/NetworkInterfaces.h"
#include "discovery/UdpProtocol.h"
#include "discovery/UdpSockets.h"

#include "LogCapture.h"
#include "RunTask.h"

#include "QtPrinters.h"

#include <QNetworkDatagram>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace tarvek;
using labtest::startCoupler;
using testsupport::runTask;
using testsupport::waitUntil;
using State = FactoryResetState;
using Procedure = FactoryResetProcedure;

namespace {

// ack wait, restart-notice wait, pause before the final command, pause before closing.
const Procedure::Timings quick{500, 5000, 50, 100};

// Every state change the procedure reports.
struct Recorder {
    // Create it before start(), since earlier changes are not recorded. The initial state is no
    // change, so the lists begin with the state after it. The connected function holds this
    // object's address, so a Recorder must not be copied or moved.
    explicit Recorder(Procedure& p) {
        QObject::connect(&p, &Procedure::stateChanged, [this](State s, const QString& m) {
            states << s;
            messages << m;
        });
    }
    // Both lists grow together: the message at one index belongs to the state at the same index.
    QList<State> states;
    QStringList messages;
};

// Makes the record without any network traffic, by encoding the coupler's settings as a reply and
// parsing that. It is a snapshot: later changes to the coupler do not reach it.
DeviceInfo recordOf(const labtest::LabCoupler& c) {
    return *parseDiscoveryReply(sim::udpreply::encode(c.device.settings, c.device.statusCode));
}

// Sets how long the simulated coupler waits before it restarts. Tests pass 100000, which is 100
// seconds and longer than their waits, when the restart must not come by itself.
sim::SimUdpOptions restartAfter(int ms) {
    sim::SimUdpOptions o;
    o.restartAfterMs = ms;
    return o;
}

// The lines appear in this order (others may come between them).
::testing::AssertionResult inOrder(const QStringList& lines, const QStringList& expected) {
    // The position moves forward only. Taking the earliest match for each expected line leaves the
    // most room for those after it, so one pass is enough.
    int at = 0;
    for (const QString& e : expected) {
        while (at < lines.size() && lines[at] != e)
            ++at;
        if (at == lines.size())
            return ::testing::AssertionFailure()
                   << "missing (in this order): " << e.toStdString() << "\nlog:\n"
                   << lines.join('\n').toStdString();
        // Steps past the match, so a line expected twice must also be logged twice, as with the
        // target MAC in the end-to-end test.
        ++at;
    }
    return ::testing::AssertionSuccess();
}

int countOf(const QStringList& lines, const QString& line) {
    return int(lines.count(line));
}

// Counts open sockets on the device port on the computer's side: tests expect 0 while a simulated
// coupler is running. One listener accounts for two sockets, and a NoticeWitness opens its own on
// the same port, so take this count before a witness exists or after it is gone.
int listenersOnTheComputer() {
    return labtest::openUdpSocketsOnPort(udp::devicePort);
}

// A listener of the computer's own on the port and group the reset listens on, for the tests that
// show nobody reacts to a restart notice: once it holds the coupler's notice, the notice has
// reached the computer, and one more round of events has handed it to any other listener.
class NoticeWitness {
public:
    explicit NoticeWitness(const QByteArray& mac) {
        NetworkInterfaceInfo iface;
        // Uses the unfiltered list and looks for the interface that carries the lab's host
        // address.
        for (const NetworkInterfaceInfo& i : allSystemInterfaces())
            if (i.addresses.contains(labtest::hostAddress()))
                iface = i;
        QString error;
        // The group is joined once the bind has succeeded. A failure of either throws, because a
        // witness that cannot hear would make a test about missing reactions meaningless.
        if (!m_listener.bind(iface, labtest::hostAddress(), udp::devicePort, &error) ||
            !m_listener.joinGroup(udp::groupAddress(), &error))
            throw std::runtime_error("notice witness: " + error.toStdString());
        // The MAC is captured by value: callers pass a temporary that is gone once the constructor
        // returns, while the function runs later for each datagram.
        m_listener.start([this, mac](const QNetworkDatagram& d) {
            if (isRestartNotice(d.data(), mac))
                ++m_notices;
        });
    }
    // Waits for the notice, then lets the event loop go round once more.
    bool sawNotice() {
        // A notice that arrived before this call counts too, since the counter has been running
        // from construction on.
        const bool seen = waitUntil([this] { return m_notices > 0; }, 5000);
        // Other sockets may have become readable in the same round as the witness's. Without this
        // extra round a test could check the state before their handlers had run.
        QCoreApplication::processEvents();
        return seen;
    }

private:
    MulticastListener m_listener;
    int m_notices = 0;
};

} // namespace

TEST(LabFactoryReset, EndToEndRestoresTheFactorySettings) {
    REQUIRE_LAB();
    // These three settings differ from the factory values, so the restore can be seen below, where
    // they read TARVEK, 0 and 30000.
    auto coupler = startCoupler(0, restartAfter(200), [](sim::SimSettings& s) {
        s.alias = QStringLiteral("PLANT-7");
        s.linkDownBehavior = 2;
        s.connectionTimeoutMs = 5000;
    });
    // A second coupler on the same group, there to show that the commands act by MAC and not on
    // whoever receives them.
    auto other = startCoupler(1);
    testsupport::LogCapture log;
    // The record comes from a real discovery here, whereas the other tests build theirs with
    // recordOf().
    const std::optional<DeviceInfo> device =
        runTask(getDeviceInfoByIp(QStringLiteral("198.18.0.10"), DiscoveryTimings{300, 200, 50, 4}));
    ASSERT_TRUE(device.has_value());

    Procedure p(0, *device, quick);
    Recorder rec(p);
    EXPECT_EQ(p.state(), State::initial);
    EXPECT_EQ(p.message(), QStringLiteral("Please wait..."));
    p.start();
    ASSERT_TRUE(waitUntil([&] { return p.state() == State::completed; }, 5000)) << p.message().toStdString();
    // Each state appears once and in this order; initial is missing because it is the starting
    // state and not a change.
    EXPECT_EQ(rec.states,
              (QList<State>{State::waitingForResponse, State::criticalSection, State::completed}));
    EXPECT_EQ(rec.messages,
              (QStringList{QStringLiteral("Please restart the device to complete the factory reset routine."),
                           QStringLiteral("Device restarted. Sending final reset command..."),
                           QStringLiteral("Factory reset completed successfully.")}));
    // The listeners outlive the completed state by the closing pause, 100 ms in these timings, so
    // their end has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return p.listenerCount() == 0; }, 2000));
    EXPECT_EQ(listenersOnTheComputer(), 0);

    EXPECT_EQ(coupler->device.restores, 1);
    EXPECT_EQ(coupler->device.settings.alias, QStringLiteral("TARVEK"));
    EXPECT_EQ(coupler->device.settings.linkDownBehavior, 0);
    EXPECT_EQ(coupler->device.settings.connectionTimeoutMs, 30000u);
    // One of each: neither command is repeated when it is acknowledged.
    EXPECT_EQ(coupler->udp->initialCommands(), 1);
    EXPECT_EQ(coupler->udp->finalCommands(), 1);
    EXPECT_EQ(other->udp->initialCommands() + other->udp->finalCommands(), 0); // not its MAC
    EXPECT_EQ(other->device.restores, 0);

    const QStringList lines = log.lines();
    // Whole entries are compared, including the line breaks at the start or end of some of them.
    // The order shows the course: the initial command and its acknowledgement, then the listener,
    // the restart notice, the final command and the closing.
    EXPECT_TRUE(inOrder(
        lines,
        {
            "\n[FACTORY RESET] Factory reset dialog opened",
            "[FACTORY RESET] Device info:",
            "[FACTORY RESET] - IP: 198.18.0.10",
            "[FACTORY RESET] Sending initial factory reset command...",
            "\n[FACTORY RESET] Starting initial factory reset sequence",
            "[FACTORY RESET] Target device MAC: 02:00:00:00:00:01",
            "[FACTORY RESET] Found 1 network interfaces",
            "[FACTORY RESET] Socket created on interface tvk0 (198.18.0.1)",
            "[FACTORY RESET] Initial reset command sent from 198.18.0.1:",
            "[FACTORY RESET] - Command bytes: 0x45 0x00 0x02 0x00 0x00 0x00 0x00 0x01 0x01 0x00 0x00 0x01",
            "[FACTORY RESET] - Target: 224.168.0.5:49151",
            "[FACTORY RESET] Received acknowledgment:",
            "[FACTORY RESET] - From: 198.18.0.10:49151",
            "[FACTORY RESET] - Response bytes: 0x01 0x00",
            "[FACTORY RESET] Initial reset sequence complete\n",
            "[FACTORY RESET] Initial command response code: 1",
            "[FACTORY RESET] Created listener on 198.18.0.1:49151",
            "[FACTORY RESET] Joined multicast group 224.168.0.5 on interface tvk0",
            "[FACTORY RESET] Received message from 198.18.0.10:49151",
            "[FACTORY RESET] Message bytes: 0x45 0x04 0x02 0x00 0x00 0x00 0x00 0x01 0x01 0x00 0x00 0x01",
            "[FACTORY RESET] Received valid reset response from target device",
            "[FACTORY RESET] Sending final factory reset command...",
            "[FACTORY RESET] Starting final factory reset sequence",
            "[FACTORY RESET] Target device MAC: 02:00:00:00:00:01",
            "[FACTORY RESET] Found 1 network interfaces for final reset",
            "[FACTORY RESET] Final reset socket created on interface tvk0 (198.18.0.1)",
            "[FACTORY RESET] Final reset command sent from 198.18.0.1:",
            "[FACTORY RESET] - Target: 224.168.0.5:49151",
            "[FACTORY RESET] Received final acknowledgment:",
            "[FACTORY RESET] - From: 198.18.0.10:49151",
            "[FACTORY RESET] Final reset sequence complete\n",
            "[FACTORY RESET] Factory reset sequence completed successfully",
            "[FACTORY RESET] All sockets closed after successful completion",
        }));
    // The final command's bytes and acknowledgement bytes are not logged.
    EXPECT_EQ(lines.filter(QStringLiteral("[FACTORY RESET] - Command bytes:")).size(), 1);
    EXPECT_EQ(lines.filter(QStringLiteral("[FACTORY RESET] - Response bytes:")).size(), 1);
    // That line belongs to dispose(), which this test does not call.
    EXPECT_FALSE(log.contains(QStringLiteral("[FACTORY RESET] Dialog closed, sockets closed.")));
}

// The initial command can fail in two ways, each with its own message: an acknowledgement code
// other than 1, or no answer within the wait of 500 ms.
TEST(LabFactoryReset, InitialCommandNotAccepted) {
    REQUIRE_LAB();
    struct Case {
        const char* name;
        std::function<void(sim::SimUdpOptions&)> fault;
        QString message;
        QString logLine;
    };
    const Case cases[] = {
        {"refused with 2", [](sim::SimUdpOptions& o) { o.initialAckCode = 2; },
         QStringLiteral("Failed to send factory reset command."),
         QStringLiteral("[FACTORY RESET] Initial command response code: 2")},
        {"never answered", [](sim::SimUdpOptions& o) { o.ignoreInitial = true; },
         QStringLiteral("Failed to send initial factory reset command (timeout or error)."),
         QStringLiteral("[FACTORY RESET] Initial command failed or timed out (empty response)")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh set of options for each case, so that one fault does not carry over into the
        // next.
        sim::SimUdpOptions o = restartAfter(50);
        c.fault(o);
        auto coupler = startCoupler(0, o);
        testsupport::LogCapture log;
        Procedure p(0, recordOf(*coupler), quick);
        Recorder rec(p);
        p.start();
        ASSERT_TRUE(waitUntil([&] { return p.state() == State::failed; }, 3000));
        // The procedure goes from initial straight to failed. It enters waitingForResponse only
        // after an accepted command.
        EXPECT_EQ(rec.states, QList<State>{State::failed});
        EXPECT_EQ(p.message(), c.message);
        EXPECT_TRUE(log.contains(c.logLine)) << log.lines().join(QLatin1Char(0x0a)).toStdString();
        EXPECT_EQ(p.listenerCount(), 0);
        EXPECT_EQ(listenersOnTheComputer(), 0);
        // The counts above would also be 0 if a listener had been opened and closed again; the log
        // shows that none was opened.
        EXPECT_FALSE(log.containsPrefix(QStringLiteral("[FACTORY RESET] Created listener")));
    }
}

// Code 0 is a case of its own: it has a separate message asking the user to try again, and the
// failed step is not logged. Code 3 and silence share one message and one log line.
TEST(LabFactoryReset, FinalCommandNotConfirmed) {
    REQUIRE_LAB();
    struct Case {
        const char* name;
        std::function<void(sim::SimUdpOptions&)> fault;
        QString message;
        bool failedStepLogged;
    };
    const Case cases[] = {
        {"answered 0 (the coupler's own wait ran out)", [](sim::SimUdpOptions& o) { o.finalAckCode = 0; },
         QStringLiteral("Factory reset timed out on TARVEK side, please try again."), false},
        {"answered 3", [](sim::SimUdpOptions& o) { o.finalAckCode = 3; },
         QStringLiteral("Factory reset failed during final step. Please check the device."), true},
        {"never answered", [](sim::SimUdpOptions& o) { o.ignoreFinal = true; },
         QStringLiteral("Factory reset failed during final step. Please check the device."), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sim::SimUdpOptions o = restartAfter(100);
        c.fault(o);
        auto coupler = startCoupler(0, o);
        testsupport::LogCapture log;
        Procedure p(0, recordOf(*coupler), quick);
        Recorder rec(p);
        p.start();
        ASSERT_TRUE(waitUntil([&] { return p.state() == State::failed; }, 5000));
        // The restart notice was accepted in these cases, so the procedure reaches the critical
        // section before it fails.
        EXPECT_EQ(rec.states,
                  (QList<State>{State::waitingForResponse, State::criticalSection, State::failed}));
        EXPECT_EQ(p.message(), c.message);
        EXPECT_EQ(log.contains(QStringLiteral("[FACTORY RESET] Factory reset failed during final step")),
                  c.failedStepLogged);
        EXPECT_TRUE(
            log.contains(QStringLiteral("[FACTORY RESET] All sockets closed after failed completion")));
        // Nothing is waited for here, unlike after completion: once the failure shows, the
        // listeners must already be closed.
        EXPECT_EQ(p.listenerCount(), 0);
        EXPECT_EQ(listenersOnTheComputer(), 0);
        EXPECT_EQ(coupler->device.restores, 0);
        // The command did arrive, even where the simulator leaves it unanswered, yet nothing was
        // restored. The failure therefore lies in the answer and not in the sending.
        EXPECT_EQ(coupler->udp->finalCommands(), 1);
    }
}

// Notices that are not this coupler's restart notice are logged and ignored; of two valid
// notices (one per listening socket, or repeated) only the first leads to the final command.
TEST(LabFactoryReset, OnlyAValidNoticeActsAndOnlyOnce) {
    REQUIRE_LAB();
    auto coupler = startCoupler(0, restartAfter(100000)); // the test ends the power cycle itself
    labtest::ScriptedPeer peer;
    testsupport::LogCapture log;
    Procedure p(0, recordOf(*coupler), quick);
    p.start();
    // The datagrams below must wait for this state, as nothing listens for them before it.
    ASSERT_TRUE(waitUntil([&] { return p.state() == State::waitingForResponse; }, 3000));
    ASSERT_EQ(p.listenerCount(), 1);

    const QByteArray mac = coupler->macBytes();
    // The first four break one rule each: length, MAC, header byte or command. The last two are
    // too short to hold even the command byte.
    const QList<QByteArray> bad = {
        QByteArray::fromHex("4504") + mac.left(5),                         // 7 bytes
        QByteArray::fromHex("4504") + QByteArray::fromHex("020000000002"), // another coupler's MAC
        QByteArray::fromHex("4404") + mac,                                 // another header byte
        QByteArray::fromHex("4503") + mac,                                 // another code
        QByteArray(),                                                      // empty
        QByteArray::fromHex("45"),
    };
    for (const QByteArray& d : bad)
        peer.toGroup(d);
    // The sender's address tells these six datagrams from anything the coupler itself sends.
    const QString fromPeer = QStringLiteral("[FACTORY RESET] Received message from 198.18.0.12:49151");
    // Each datagram is judged as it is logged.
    ASSERT_TRUE(waitUntil([&] { return countOf(log.lines(), fromPeer) == int(bad.size()); }, 3000));
    EXPECT_EQ(p.state(), State::waitingForResponse);
    EXPECT_EQ(p.finalCommandsStarted(), 0);
    EXPECT_FALSE(
        log.contains(QStringLiteral("[FACTORY RESET] Received valid reset response from target device")));
    // A refused datagram is still logged with its bytes. This is the first one, cut off after five
    // MAC bytes.
    EXPECT_TRUE(
        log.contains(QStringLiteral("[FACTORY RESET] Message bytes: 0x45 0x04 0x02 0x00 0x00 0x00 0x00")));

    // Two valid notices: the coupler's own and a bare 8-byte one.
    coupler->udp->powerCycleNow();
    // Sent right behind the coupler's own notice, so that it can arrive during the 50 ms pause
    // before the final command, while the listener is still open.
    peer.toGroup(QByteArray::fromHex("4504") + mac);
    ASSERT_TRUE(waitUntil([&] { return p.state() == State::completed; }, 5000)) << p.message().toStdString();
    // Both notices pass the check and are logged as valid. What stops the second is that a final
    // command is already under way, as the next count shows.
    EXPECT_EQ(countOf(log.lines(),
                      QStringLiteral("[FACTORY RESET] Received valid reset response from target device")),
              2);
    // Counted on both sides: started by the procedure, and received by the simulator.
    EXPECT_EQ(p.finalCommandsStarted(), 1);
    EXPECT_EQ(coupler->udp->finalCommands(), 1);
    EXPECT_EQ(coupler->device.restores, 1);
}

TEST(LabFactoryReset, NoRestartNoticeWithinTheWait) {
    REQUIRE_LAB();
    auto coupler = startCoupler(0, restartAfter(100000));
    testsupport::LogCapture log;
    Procedure::Timings t = quick;
    // The usual 5000 ms would outlast the 3000 ms this test waits for the failure, and the
    // coupler's own restart is 100 seconds away.
    t.restartNoticeWaitMs = 300;
    Procedure p(0, recordOf(*coupler), t);
    Recorder rec(p);
    p.start();
    ASSERT_TRUE(waitUntil([&] { return p.state() == State::failed; }, 3000));
    EXPECT_EQ(rec.states, (QList<State>{State::waitingForResponse, State::failed}));
    EXPECT_EQ(p.message(),
              QStringLiteral("No response received from device. Please check the device and try again."));
    EXPECT_TRUE(log.contains(QStringLiteral("[FACTORY RESET] Timed out waiting for device response")));
    EXPECT_EQ(p.listenerCount(), 0);
    // Checked before the witness is created, because its sockets use the same port and would be
    // counted.
    EXPECT_EQ(listenersOnTheComputer(), 0);
    // A notice now finds nobody listening.
    NoticeWitness witness(coupler->macBytes());
    // The late notice really reaches the computer, as the witness confirms, so the unchanged state
    // and the missing final command are not due to a lost datagram.
    coupler->udp->powerCycleNow();
    ASSERT_TRUE(witness.sawNotice());
    EXPECT_EQ(p.state(), State::failed);
    EXPECT_EQ(coupler->udp->finalCommands(), 0);
}

TEST(LabFactoryReset, ListingTheInterfacesFailsWhenOpeningTheListeners) {
    REQUIRE_LAB();
    auto coupler = startCoupler(0, restartAfter(100000));
    int listings = 0;
    // Stands in for the system's interface list as long as it exists. The first listing serves the
    // initial command and succeeds; the second, made to open the listeners, throws.
    ScopedInterfaceProvider scoped([&]() -> QList<NetworkInterfaceInfo> {
        if (++listings > 1)
            throw TarvekException(QStringLiteral("interfaces gone"));
        return systemInterfaces();
    });
    testsupport::LogCapture log;
    Procedure p(0, recordOf(*coupler), quick);
    Recorder rec(p);
    p.start();
    ASSERT_TRUE(waitUntil([&] { return p.state() == State::failed; }, 3000));
    // waitingForResponse is reported before the listeners are opened, so it appears here although
    // opening them fails.
    EXPECT_EQ(rec.states, (QList<State>{State::waitingForResponse, State::failed}));
    // The exception does not leave the procedure: its text goes into the message and the log, and
    // the state becomes failed.
    EXPECT_EQ(p.message(), QStringLiteral("Error during factory reset: Exception: interfaces gone"));
    EXPECT_TRUE(log.contains(
        QStringLiteral("[FACTORY RESET] Error initializing socket: Exception: interfaces gone")));
    EXPECT_EQ(p.listenerCount(), 0);
}

TEST(LabFactoryReset, ClosingInInitialOpensNoListenerEvenWhenTheResetIsAccepted) {
    REQUIRE_LAB();
    auto coupler = startCoupler(0, restartAfter(100));
    testsupport::LogCapture log;
    Procedure p(0, recordOf(*coupler), quick);
    Recorder rec(p);
    p.start();
    // No event loop runs between start() and this call, so the acknowledgement cannot have been
    // handled yet.
    p.dispose(); // before the acknowledgement
    EXPECT_TRUE(log.contains(QStringLiteral("[FACTORY RESET] Dialog closed, sockets closed.")));
    {
        // Created before the coupler restarts, 100 ms after the command, so the notice cannot slip
        // past it. The block closes its sockets again before the count below.
        NoticeWitness witness(coupler->macBytes());
        // The acknowledgement is still received and logged after closing. What must not follow is
        // a listener or a change of state.
        ASSERT_TRUE(waitUntil(
            [&] { return log.contains(QStringLiteral("[FACTORY RESET] Initial command response code: 1")); },
            3000));
        ASSERT_TRUE(witness.sawNotice()); // the coupler's restart notice comes and goes
    }
    // The state stays where it was at closing, although the coupler accepted the command.
    EXPECT_EQ(p.state(), State::initial);
    EXPECT_TRUE(rec.states.isEmpty());
    EXPECT_EQ(p.listenerCount(), 0);
    EXPECT_EQ(listenersOnTheComputer(), 0);
    EXPECT_FALSE(log.containsPrefix(QStringLiteral("[FACTORY RESET] Created listener")));
    EXPECT_EQ(coupler->udp->finalCommands(), 0);
}

TEST(LabFactoryReset, ClosingWhileWaitingClosesTheListeners) {
    REQUIRE_LAB();
    auto coupler = startCoupler(0, restartAfter(100000));
    testsupport::LogCapture log;
    Procedure p(0, recordOf(*coupler), quick);
    p.start();
    ASSERT_TRUE(waitUntil([&] { return p.state() == State::waitingForResponse; }, 3000));
    EXPECT_EQ(listenersOnTheComputer(), 2); // the listener's group and address sockets
    p.dispose();
    // Checked without letting events run, so dispose() itself has to close the sockets and not
    // leave it for later.
    EXPECT_EQ(p.listenerCount(), 0);
    EXPECT_EQ(listenersOnTheComputer(), 0);
    EXPECT_TRUE(log.contains(QStringLiteral("[FACTORY RESET] Dialog closed, sockets closed.")));
    // Follows the socket counts, which its own sockets on this port would disturb.
    NoticeWitness witness(coupler->macBytes());
    coupler->udp->powerCycleNow();
    ASSERT_TRUE(witness.sawNotice());
    EXPECT_EQ(p.state(), State::waitingForResponse); // no change once closed
    EXPECT_EQ(coupler->udp->finalCommands(), 0);
}

// A final step under way runs to its end when the dialog closes, or even when it is destroyed:
// the command is sent and its outcome logged, the state no longer changes.
TEST(LabFactoryReset, ClosingInTheCriticalSectionStillSendsTheFinalCommand) {
    REQUIRE_LAB();
    for (bool destroy : {false, true}) {
        SCOPED_TRACE(destroy ? "dialog destroyed" : "dialog closed");
        auto coupler = startCoupler(0, restartAfter(50));
        testsupport::LogCapture log;
        Procedure::Timings t = quick;
        // A longer pause before the final command leaves time to close or destroy the procedure
        // while the command is still unsent.
        t.finalCommandDelayMs = 300;
        // Held by pointer so that the test can destroy it in the middle of the step.
        auto p = std::make_unique<Procedure>(0, recordOf(*coupler), t);
        p->start();
        ASSERT_TRUE(waitUntil([&] { return p->state() == State::criticalSection; }, 3000));
        if (destroy)
            p.reset();
        else
            p->dispose();
        // The listeners close at once in both cases. The final command does not need them, as it
        // is sent from a socket of its own.
        EXPECT_EQ(listenersOnTheComputer(), 0);
        // The log is watched instead of the state, because in one case the object no longer exists
        // and in the other its state stays fixed.
        ASSERT_TRUE(waitUntil(
            [&] {
                return log.contains(
                    QStringLiteral("[FACTORY RESET] All sockets closed after successful completion"));
            },
            3000));
        EXPECT_TRUE(
            log.contains(QStringLiteral("[FACTORY RESET] Factory reset sequence completed successfully")));
        EXPECT_EQ(coupler->udp->finalCommands(), 1);
        EXPECT_EQ(coupler->device.restores, 1);
        // The state can be read only if the object was kept. It stays at criticalSection even
        // though the reset succeeded.
        if (!destroy) {
            EXPECT_EQ(p->state(), State::criticalSection);
        }
    }
}

TEST(LabFactoryReset, ClosingAfterCompletionLeavesTheListenersToTheirOwnClose) {
    REQUIRE_LAB();
    auto coupler = startCoupler(0, restartAfter(50));
    testsupport::LogCapture log;
    Procedure::Timings t = quick;
    // Keeps the listener open long enough after completion for the test to call dispose() and look
    // at it before the timed close.
    t.closeAfterCompletedMs = 400;
    Procedure p(0, recordOf(*coupler), t);
    p.start();
    ASSERT_TRUE(waitUntil([&] { return p.state() == State::completed; }, 3000));
    p.dispose();
    // After completion dispose() neither logs this line nor closes the listener, as the count of 1
    // below confirms.
    EXPECT_FALSE(log.contains(QStringLiteral("[FACTORY RESET] Dialog closed, sockets closed.")));
    EXPECT_EQ(p.listenerCount(), 1);
    // The procedure's own closing pause of 400 ms then ends the listener, without any further
    // call.
    ASSERT_TRUE(waitUntil([&] { return p.listenerCount() == 0; }, 2000));
    EXPECT_EQ(listenersOnTheComputer(), 0);
}
