// Discovery and identify over the lab link against simulated couplers.

#include "LabCouplers.h"

#include "discovery/DeviceCommands.h"
#include "discovery/Discovery.h"

#include "LogCapture.h"
#include "RunTask.h"

#include <QElapsedTimer>

#include "QtPrinters.h"

#include <gtest/gtest.h>

using namespace tarvek;
using labtest::LabCoupler;
using labtest::startCoupler;
using testsupport::runTask;

namespace {

// Short waits; the lab link answers within milliseconds.
const DiscoveryTimings quick{300, 200, 50, 4};

// The system's own interface list (in the lab: tvk0 only), counting how often it is read: one
// reading per attempt.
class CountingInterfaces {
public:
    // The installed lambda holds this, so the object must stay where it was created. Create it
    // before starting the discovery whose attempts it is to count.
    CountingInterfaces()
        : m_scoped([this] {
              ++listings;
              return systemInterfaces();
          }) {}
    // Declared before m_scoped, so the counter is initialized before the lambda can be called.
    int listings = 0;

private:
    ScopedInterfaceProvider m_scoped;
};

// Gives a complete reply of valid length for any IP; MAC and status matter little to the callers,
// which tell the replies apart by IP.
QByteArray replyFor(const QString& ip, int status = 2) {
    sim::SimSettings s;
    s.ip = ip;
    s.mac = QStringLiteral("02:00:00:00:00:99");
    return sim::udpreply::encode(s, status);
}

} // namespace

TEST(LabDiscovery, TheLabComputerSeesOnlyItsLink) {
    REQUIRE_LAB();
    const QList<NetworkInterfaceInfo> ifaces = systemInterfaces();
    // ASSERT leaves the test on failure, so ifaces[0] below is not read from an empty list.
    ASSERT_EQ(ifaces.size(), 1);
    EXPECT_EQ(ifaces[0].name, labtest::hostInterface());
    EXPECT_EQ(ifaces[0].addresses, QList<QHostAddress>{labtest::hostAddress()});
}

TEST(LabDiscovery, FindsTwoCouplersWithTheirSettings) {
    REQUIRE_LAB();
    auto a = startCoupler(0, {}, [](sim::SimSettings& s) {
        s.versionMajor = 1;
        s.versionMinor = 4;
        s.versionPatch = 12;
        s.preRelease = QStringLiteral("rc2");
        s.dhcp = true;
    });
    auto b = startCoupler(1, {}, [](sim::SimSettings& s) {
        s.alias.clear(); // no alias set
        s.port = 1502;
    });
    b->device.statusCode = 0; // initializing: no status reported
    CountingInterfaces interfaces;
    testsupport::LogCapture log;

    const DiscoveryResult r = runTask(sendAndListenMulticast(std::nullopt, quick));

    // A scan without a target ends after the first attempt in which a coupler was heard.
    EXPECT_EQ(interfaces.listings, 1); // the first attempt heard them
    ASSERT_EQ(r.size(), 2u);
    // The keys are running numbers from 0 and say nothing about which coupler is which, so the
    // records are sorted by IP below.
    EXPECT_EQ(r.begin()->first, 0);
    EXPECT_EQ(std::next(r.begin())->first, 1);
    std::map<QString, DeviceInfo> byIp;
    for (const auto& [n, d] : r)
        byIp[d.ip] = d;
    ASSERT_EQ(byIp.count(QStringLiteral("198.18.0.10")), 1u);
    ASSERT_EQ(byIp.count(QStringLiteral("198.18.0.11")), 1u);
    const DeviceInfo& da = byIp[QStringLiteral("198.18.0.10")];
    EXPECT_EQ(da.aliasText(), QStringLiteral("SIM-0"));
    EXPECT_EQ(da.macText(), QStringLiteral("02:00:00:00:00:01"));
    EXPECT_EQ(da.subnet, QStringLiteral("255.255.255.0"));
    EXPECT_EQ(da.gateway, QStringLiteral("198.18.0.1"));
    EXPECT_EQ(da.portNumber(), 502);
    EXPECT_EQ(da.dhcp, 1);
    EXPECT_EQ(da.verMajor, 1);
    EXPECT_EQ(da.verMinor, 4);
    EXPECT_EQ(da.verPatch, 12);
    EXPECT_EQ(da.suffixText(), QStringLiteral("rc2"));
    EXPECT_EQ(da.status, 2);
    const DeviceInfo& db = byIp[QStringLiteral("198.18.0.11")];
    // An empty alias in the reply is shown as the default name.
    EXPECT_EQ(db.aliasText(), QStringLiteral("TARVEK"));
    EXPECT_EQ(db.portNumber(), 1502);
    // Status code 0 is passed on as "no status", not as the number 0.
    EXPECT_FALSE(db.status.has_value());
    EXPECT_EQ(a->udp->discoveryRequests(), 1);
    EXPECT_EQ(b->udp->discoveryRequests(), 1);
    EXPECT_TRUE(log.contains(QStringLiteral("[DISCOVERY] Network interfaces: tvk0 (198.18.0.1)")));
    EXPECT_TRUE(log.contains(QStringLiteral("[DISCOVERY] Discovery result: 2 device(s)")));
}

TEST(LabDiscovery, TargetLookupIgnoresOtherCouplersAndStopsWhenItHeardTheTarget) {
    REQUIRE_LAB();
    struct Case {
        const char* name;
        int targetIgnoresRequests; // the wanted coupler stays silent for this many attempts
        int attempts;
    };
    // With two requests ignored, the wanted coupler answers the third, so three attempts are
    // expected; with none ignored, one is enough.
    for (const Case& c : {Case{"answers at once", 0, 1}, Case{"answers in the third attempt", 2, 3}}) {
        SCOPED_TRACE(c.name);
        auto other = startCoupler(0);
        sim::SimUdpOptions o;
        o.ignoreDiscoveryRequests = c.targetIgnoresRequests;
        auto wanted = startCoupler(1, o);
        CountingInterfaces interfaces;

        const DiscoveryResult r = runTask(sendAndListenMulticast(QStringLiteral("198.18.0.11"), quick));

        // Replies from the other coupler do not end the search, otherwise the second case would
        // stop after one attempt.
        EXPECT_EQ(interfaces.listings, c.attempts);
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r.begin()->second.ip, QStringLiteral("198.18.0.11"));
        EXPECT_EQ(other->udp->discoveryRequests(), c.attempts); // it answered every time, unheeded
    }
}

TEST(LabDiscovery, ScanWithoutTargetFindsACouplerThatAnswersOnlyInTheThirdAttempt) {
    REQUIRE_LAB();
    sim::SimUdpOptions o;
    // The first two attempts hear nothing, which for a scan without a target is the reason to try
    // again.
    o.ignoreDiscoveryRequests = 2;
    auto late = startCoupler(0, o);
    CountingInterfaces interfaces;
    QElapsedTimer clock;
    clock.start();
    const DiscoveryResult r = runTask(sendAndListenMulticast(std::nullopt, quick));
    EXPECT_EQ(interfaces.listings, 3);
    // Qt's coarse timers may fire up to 5 % early.
    EXPECT_GE(clock.elapsed(), (3 * quick.listenMs + 2 * quick.pauseMs) * 9 / 10);
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r.begin()->second.ip, QStringLiteral("198.18.0.10"));
}

TEST(LabDiscovery, WithoutCouplersEndsEmptyAfterFourAttempts) {
    REQUIRE_LAB();
    // Runs once as a scan and once as a lookup, because the two use different listening windows.
    for (std::optional<QString> target :
         {std::optional<QString>(), std::optional<QString>(QStringLiteral("198.18.0.10"))}) {
        CountingInterfaces interfaces;
        QElapsedTimer clock;
        clock.start();
        const DiscoveryResult r = runTask(sendAndListenMulticast(target, quick));
        EXPECT_TRUE(r.empty());
        EXPECT_EQ(interfaces.listings, 4);
        const int window = target ? quick.targetListenMs : quick.listenMs;
        // Four attempts have three pauses between them; there is none to wait for after the last.
        EXPECT_GE(clock.elapsed(), (4 * window + 3 * quick.pauseMs) * 9 / 10); // coarse timers
    }
    // The lookup by IP turns an empty result into nullopt rather than an error.
    EXPECT_FALSE(runTask(getDeviceInfoByIp(QStringLiteral("198.18.0.10"), quick)).has_value());
}

TEST(LabDiscovery, GetDeviceInfoByIpGivesTheWantedRecord) {
    REQUIRE_LAB();
    auto a = startCoupler(0);
    auto b = startCoupler(1);
    // Both couplers are on the link, so the record has to be chosen by IP and not simply taken
    // first.
    const std::optional<DeviceInfo> d = runTask(getDeviceInfoByIp(QStringLiteral("198.18.0.10"), quick));
    ASSERT_TRUE(d.has_value());
    EXPECT_EQ(d->aliasText(), QStringLiteral("SIM-0"));
    EXPECT_EQ(d->macText(), QStringLiteral("02:00:00:00:00:01"));
}

// Replies of any other length are ignored, whether they come to the group or straight to the
// computer's address; whole replies are read from both ways.
TEST(LabDiscovery, OnlyWholeRepliesAreListedFromGroupAndUnicast) {
    REQUIRE_LAB();
    labtest::ScriptedPeer peer;
    int requests = 0;
    peer.onDatagram = [&](const QNetworkDatagram& d) {
        // Requests are recognized by their length alone; other datagrams are neither counted nor
        // answered.
        if (d.data().size() != udp::discoveryRequestLength)
            return;
        ++requests;
        QByteArray shortReply = replyFor(QStringLiteral("198.18.0.66"));
        // One byte too few here and one too many below: the length has to match exactly. The
        // contents are otherwise valid, so only the length can be the reason for leaving them out.
        shortReply.chop(1);
        QByteArray longReply = replyFor(QStringLiteral("198.18.0.67")) + '\0';
        peer.toGroup(shortReply);
        peer.toGroup(longReply);
        peer.toComputer(shortReply);
        peer.toComputer(QByteArray());
        peer.toGroup(replyFor(QStringLiteral("198.18.0.70")));
        peer.toComputer(replyFor(QStringLiteral("198.18.0.71")));
    };
    const DiscoveryResult r = runTask(sendAndListenMulticast(std::nullopt, quick));
    // The valid replies ended the scan in the first attempt; the ignored ones did not lead to
    // another request.
    EXPECT_EQ(requests, 1);
    QStringList ips;
    for (const auto& [n, d] : r)
        ips << d.ip;
    // Group and unicast replies may arrive in either order, so the list is sorted before it is
    // compared.
    ips.sort();
    EXPECT_EQ(ips, (QStringList{QStringLiteral("198.18.0.70"), QStringLiteral("198.18.0.71")}));
}

// Two discoveries at once share the port; each keeps its own result.
TEST(LabDiscovery, TwoDiscoveriesAtOnceEachHearTheCouplers) {
    REQUIRE_LAB();
    auto a = startCoupler(0);
    auto b = startCoupler(1);
    auto first = sendAndListenMulticast(std::nullopt, quick);
    // Both scans are created before either is waited for, so that they overlap on the shared port.
    auto second = sendAndListenMulticast(std::nullopt, quick);
    const DiscoveryResult r1 = runTask(std::move(first));
    const DiscoveryResult r2 = runTask(std::move(second));
    // Replies go to the group: each scan hears both couplers answer both requests.
    EXPECT_EQ(r1.size(), 4u);
    // Two couplers answering two requests make four replies. A result has one entry per reply
    // heard, so the same coupler is listed twice.
    EXPECT_EQ(r2.size(), 4u);
}

// A listener hears its own interface's group traffic only, never another interface's.
TEST(LabListener, GroupTrafficStaysWithItsInterface) {
    REQUIRE_LAB();
    NetworkInterfaceInfo lab, loopback;
    // Uses the unfiltered list, because systemInterfaces names only the lab link here and would
    // leave out loopback.
    for (const NetworkInterfaceInfo& i : allSystemInterfaces()) {
        if (i.name == labtest::hostInterface())
            lab = i;
        if (i.addresses.contains(QHostAddress(QHostAddress::LocalHost)))
            loopback = i;
    }
    ASSERT_FALSE(lab.name.isEmpty());
    ASSERT_FALSE(loopback.name.isEmpty());
    // Reduced to the IPv4 address, since the loop below binds to addresses[0], which might
    // otherwise be another one.
    loopback.addresses = {QHostAddress(QHostAddress::LocalHost)};

    // Declared before the listeners and so destroyed after them; the callbacks append through
    // pointers to these lists.
    QList<QByteArray> onLab, onLoopback;
    MulticastListener labListener, loListener;
    // Takes both listeners through the same steps: bind to the interface's address, join the
    // group, then start receiving.
    for (auto [l, iface, list] :
         {std::tuple{&labListener, &lab, &onLab}, std::tuple{&loListener, &loopback, &onLoopback}}) {
        ASSERT_TRUE(l->bind(*iface, iface->addresses[0], udp::devicePort, nullptr));
        ASSERT_TRUE(l->joinGroup(udp::groupAddress(), nullptr));
        l->start([list](const QNetworkDatagram& d) { list->append(d.data()); });
    }

    // Group datagrams sent out of the loopback interface, and arriving over the lab link.
    QUdpSocket loSender;
    // Port 0 lets the system pick a free one; the sender needs no fixed port.
    ASSERT_TRUE(bindShared(loSender, QHostAddress(QHostAddress::LocalHost), 0, nullptr));
    // Ties outgoing group datagrams to loopback; without it the system would choose the interface.
    ASSERT_TRUE(prepareMulticastSend(loSender, loopback, QHostAddress(QHostAddress::LocalHost), nullptr));
    ASSERT_TRUE(sendDatagram(loSender, "via-lo", udp::groupAddress(), udp::devicePort, nullptr));
    labtest::ScriptedPeer peer;
    peer.toGroup("via-link");
    // And one straight to the lab address.
    peer.toComputer("unicast");

    ASSERT_TRUE(testsupport::waitUntil([&] { return onLab.size() >= 2 && onLoopback.size() >= 1; }, 3000));
    // The wait above ends as soon as enough datagrams are there. The extra time lets a datagram on
    // the wrong listener arrive and break the exact comparisons below.
    testsupport::spinFor(100);
    std::sort(onLab.begin(), onLab.end()); // two sockets: no order between them
    EXPECT_EQ(onLab, (QList<QByteArray>{"unicast", "via-link"}));
    EXPECT_EQ(onLoopback, QList<QByteArray>{"via-lo"});
}

TEST(LabIdentify, OnlyTheAddressedCouplerAcknowledges) {
    REQUIRE_LAB();
    auto a = startCoupler(0);
    auto b = startCoupler(1);
    testsupport::LogCapture log;
    // The result is the number of acknowledgements. Only the coupler whose MAC is in the command
    // counts it; the other one stays at 0.
    EXPECT_EQ(runTask(sendBlinkLedCommand(b->macBytes(), 300)), 1);
    EXPECT_EQ(a->udp->identifyCommands(), 0);
    EXPECT_EQ(b->udp->identifyCommands(), 1);
    // The simulated coupler logs the sender, which shows that the command left from the lab
    // interface's address.
    EXPECT_TRUE(b->device.lines.filter(QStringLiteral("identify from 198.18.0.1")).size() == 1);
    EXPECT_TRUE(log.contains(QStringLiteral("[BLINK LED] Target device MAC: 02:00:00:00:00:02")));
    // A MAC nobody has: nothing comes back.
    EXPECT_EQ(runTask(sendBlinkLedCommand(QByteArray::fromHex("0200000000ff"), 300)), 0);
}
