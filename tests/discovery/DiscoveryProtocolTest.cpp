// The UDP protocol's bytes: command datagrams, the discovery request, the 267-byte reply and the
// record it gives, the interface filter, and the simulator's reply encoder.

#include "discovery/DeviceInfo.h"
#include "discovery/NetworkInterfaces.h"
#include "discovery/UdpProtocol.h"
#include "discovery/UdpSockets.h"
#include "sim/udp/DiscoveryReply.h"
#include "sim/udp/SimUdpCommandLine.h"

#include "LogCapture.h"
#include "QtPrinters.h"

#include <QCoreApplication>
#include <QNetworkInterface>
#include <QUdpSocket>

#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

using namespace tarvek;

namespace {

// Six bytes shared by the datagram, text and reply tests. They all differ, so a swapped, shifted
// or dropped byte shows in the comparison.
const QByteArray mac = QByteArray::fromHex("0a1b2c3d4e5f");

// The values are taken as int so that bytes above 127, such as 0xF6, can be written in a braced
// list without a narrowing error where char is signed. The cast keeps the low eight bits.
QByteArray bytes(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values)
        b.append(char(v));
    return b;
}

// A reply with every read field set to something recognisable.
QByteArray sampleReply() {
    // Zero filling gives the fields not set below the value 0 and ends the text fields: the 7
    // characters of the alias are followed by 25 zero bytes in its 32-byte field.
    QByteArray d(udp::discoveryReplyLength, '\0');
    // Replaces exactly as many bytes as it writes, so the length stays that of a reply as long as
    // offset plus content fits inside it.
    auto put = [&d](int offset, const QByteArray& b) { d.replace(offset, b.size(), b); };
    put(reply::ip, bytes({198, 18, 0, 10}));
    put(reply::subnet, bytes({255, 255, 248, 0}));
    put(reply::gateway, bytes({198, 18, 0, 254}));
    // Low byte first: 0xF6 is 246 and 0x01 counts 256, which makes 502.
    put(reply::port, bytes({0xF6, 0x01}));
    d[reply::dhcp] = 1;
    // One write fills three fields, which relies on major, minor and patch lying next to each
    // other in that order. The 250 would come back as -6 if the byte were read as signed.
    put(reply::verMajor, bytes({12, 3, 250}));
    put(reply::suffix, QByteArray("rc1"));
    put(reply::alias, QByteArray("PLANT-7"));
    put(reply::mac, mac);
    // Neither 0 nor 0xFF, since the parser reads both of those as no status.
    d[reply::status] = 2;
    return d;
}

} // namespace

// The twelve expected bytes are the header 0x45, the command, the six MAC bytes, the fixed bytes
// 01 00 00 and last the payload byte.
TEST(CommandDatagram, CarriesHeaderCommandMacAndOnePayloadByte) {
    struct Case {
        const char* name;
        int command;
        QByteArray expected;
    };
    // The commands differ in the second byte alone. 0x105 keeps 0x05 as its low byte and so gives
    // the same datagram as the final factory reset command.
    const Case cases[] = {
        {"identify", udp::identify, QByteArray::fromHex("45020a1b2c3d4e5f01000001")},
        {"factory reset initial", udp::factoryResetInitial, QByteArray::fromHex("45000a1b2c3d4e5f01000001")},
        {"factory reset final", udp::factoryResetFinal, QByteArray::fromHex("45050a1b2c3d4e5f01000001")},
        {"command kept to its low eight bits", 0x105, QByteArray::fromHex("45050a1b2c3d4e5f01000001")},
    };
    // Comparing the hex text makes a failure print readable bytes.
    for (const Case& c : cases)
        EXPECT_EQ(generateMulticastMessage(QByteArray(1, char(1)), c.command, mac).toHex(),
                  c.expected.toHex())
            << c.name;
}

TEST(CommandDatagram, EdgesOfPayloadAndMac) {
    // No payload leaves the payload byte 0; a longer MAC contributes its first six bytes.
    EXPECT_EQ(generateMulticastMessage({}, 2, mac).toHex(), QByteArray("45020a1b2c3d4e5f01000000"));
    // Seven MAC bytes go in and 0x77 must not appear: it would otherwise push the fixed bytes and
    // the payload one place along.
    EXPECT_EQ(generateMulticastMessage(QByteArray(1, char(1)), 2, mac + char(0x77)).toHex(),
              QByteArray("45020a1b2c3d4e5f01000001"));
    // Caller errors build nothing.
    EXPECT_THROW(generateMulticastMessage(QByteArray(1, char(1)), 2, mac.left(5)), std::invalid_argument);
    // A payload that is too long is refused, not cut down as a long MAC is. The payload has room
    // for a single byte.
    EXPECT_THROW(generateMulticastMessage(QByteArray(2, char(1)), 2, mac), std::invalid_argument);
}

// Header 0x45, command 0x01, six 0xFF bytes where a command carries a MAC, then three zero bytes:
// 1 + 1 + 6 + 3 = 11. There is no payload byte, so the request is one byte shorter than a command
// datagram.
TEST(DiscoveryRequest, ElevenBytesToEveryCoupler) {
    EXPECT_EQ(discoveryRequest().toHex(), QByteArray("4501ffffffffffff000000"));
}

TEST(TextForms, MacAndByteListsAsLogged) {
    EXPECT_EQ(macToText(mac), QStringLiteral("0a:1b:2c:3d:4e:5f"));
    // Single-digit values are padded to two digits, so 0 prints as 0x00, and the bytes are
    // separated by one space with none at the end.
    EXPECT_EQ(bytesToHexList(bytes({0x45, 0, 0xAB})), QStringLiteral("0x45 0x00 0xab"));
    EXPECT_EQ(bytesToHexList({}), QString());
}

TEST(DiscoveryReply, OnlyDatagramsOfExactly267BytesAreRead) {
    // 266 and 268 lie directly on either side of the accepted length. 11 and 12 are the lengths of
    // the discovery request and of a command datagram, so neither of those can be taken for a
    // reply.
    for (int length : {0, 1, 11, 12, 190, 266, 268, 1024}) {
        QByteArray d = sampleReply();
        // Cuts the valid reply or pads it with zeros. Its beginning stays correct wherever it is
        // long enough, so the length is the reason for the refusal.
        d.resize(length, '\0');
        EXPECT_FALSE(parseDiscoveryReply(d).has_value()) << length << " bytes";
    }
    EXPECT_TRUE(parseDiscoveryReply(sampleReply()).has_value());
}

TEST(DiscoveryReply, FillsTheRecordFromTheReplyOffsets) {
    // The dereference needs a reply that parses; the test above shows that sampleReply() does.
    const DeviceInfo d = *parseDiscoveryReply(sampleReply());
    EXPECT_EQ(d.ip, QStringLiteral("198.18.0.10"));
    EXPECT_EQ(d.subnet, QStringLiteral("255.255.248.0"));
    EXPECT_EQ(d.gateway, QStringLiteral("198.18.0.254"));
    // The record keeps the two raw bytes, and portNumber() does the conversion to a number.
    EXPECT_EQ(d.port, bytes({0xF6, 0x01})); // as received, low byte first
    EXPECT_EQ(d.portNumber(), 502);
    EXPECT_EQ(d.dhcp, 1);
    EXPECT_EQ(d.verMajor, 12);
    EXPECT_EQ(d.verMinor, 3);
    EXPECT_EQ(d.verPatch, 250);
    EXPECT_EQ(d.verSuffix, QByteArray("rc1"));
    EXPECT_EQ(d.alias.size(), 32); // the whole field as received
    // The text ends at the first 0 byte, so 7 of the 32 stored characters remain.
    EXPECT_EQ(d.aliasText(), QStringLiteral("PLANT-7"));
    EXPECT_EQ(d.mac, mac);
    EXPECT_EQ(d.status, 2);
}

// Each case overwrites one field of an otherwise valid reply, parses it and hands the record to
// its own check, so a failure points at that field's rule.
TEST(DiscoveryReply, SpecialFieldValues) {
    struct Case {
        const char* name;
        int offset;
        QByteArray content;
        std::function<void(const DeviceInfo&)> check;
    };
    const Case cases[] = {
        {"alias 0xFF means none set: TARVEK", reply::alias, bytes({0xFF, 'X', 'Y'}),
         [](const DeviceInfo& d) {
             // The raw field is not kept here: the stored alias becomes the default name plus one
             // 0 byte, seven bytes in all, and the X and Y after the 0xFF are gone.
             EXPECT_EQ(d.alias, QByteArray("TARVEK") + '\0');
             EXPECT_EQ(d.aliasText(), QStringLiteral("TARVEK"));
         }},
        {"alias without 0 is all 32 bytes", reply::alias, QByteArray(32, 'A'),
         [](const DeviceInfo& d) { EXPECT_EQ(d.aliasText(), QString(32, QLatin1Char('A'))); }},
        {"status 0 gives no status", reply::status, bytes({0}),
         [](const DeviceInfo& d) {
             EXPECT_FALSE(d.status.has_value());
             // A missing status leaves its key out of the map altogether instead of storing an
             // empty value, so readers must test for the key before using it.
             EXPECT_FALSE(d.toVariantMap().contains(QStringLiteral("status")));
         }},
        {"status 0xFF gives no status", reply::status, bytes({0xFF}),
         [](const DeviceInfo& d) { EXPECT_FALSE(d.status.has_value()); }},
        {"status 5 (slotMismatch)", reply::status, bytes({5}),
         [](const DeviceInfo& d) { EXPECT_EQ(d.status, 5); }},
        {"suffix without any 0 byte is empty", reply::suffix, QByteArray(33, 'z'),
         [](const DeviceInfo& d) { EXPECT_TRUE(d.verSuffix.isEmpty()); }},
        {"suffix of 32 characters ended by the 33rd byte", reply::suffix, QByteArray(32, 'z') + '\0',
         [](const DeviceInfo& d) { EXPECT_EQ(d.verSuffix, QByteArray(32, 'z')); }},
        {"address bytes above 127", reply::ip, bytes({255, 128, 0, 1}),
         [](const DeviceInfo& d) { EXPECT_EQ(d.ip, QStringLiteral("255.128.0.1")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray d = sampleReply();
        d.replace(c.offset, c.content.size(), c.content);
        // Guards the dereference that follows: content running past the end would lengthen the
        // datagram, and a reply of the wrong length parses to no record.
        ASSERT_EQ(d.size(), udp::discoveryReplyLength);
        c.check(*parseDiscoveryReply(d));
    }
}

TEST(DeviceRecord, KeysAsTheRestOfTheProgramReadsThem) {
    const DeviceInfo d = *parseDiscoveryReply(sampleReply());
    const QVariantMap m = d.toVariantMap();
    // Twelve keys, together with the twelve names looked up below, rule out any extra key. The
    // count holds for a reply with a status, because the status key is absent otherwise.
    EXPECT_EQ(QStringList(m.keys()).size(), 12);
    for (const char* key : {"ip", "subnet", "gateway", "port", "dhcp", "ver_major", "ver_minor", "ver_patch",
                            "ver_suffix", "alias", "mac", "status"})
        EXPECT_TRUE(m.contains(QLatin1String(key))) << key;
    EXPECT_EQ(m.value("ip").toString(), QStringLiteral("198.18.0.10"));
    EXPECT_EQ(m.value("ver_major").toInt(), 12);
    // MAC and port stay raw bytes in the map, while the IP address is text. Code that reads the
    // map has to convert these two itself.
    EXPECT_EQ(m.value("mac").toByteArray(), mac);
    EXPECT_EQ(m.value("port").toByteArray(), bytes({0xF6, 0x01}));
    EXPECT_EQ(d.keys().size(), 12);
}

// The filter works on two levels: unsuitable addresses are removed from an interface, and an
// interface left without an address is dropped. Here eth0 keeps two of its four addresses, eth1
// loses its only one, and eth2 had none to begin with.
TEST(Interfaces, LoopbackAndLinkLocalAddressesAreNotUsed) {
    const QList<NetworkInterfaceInfo> all = {
        {QStringLiteral("lo"), 1, {QHostAddress(QStringLiteral("127.0.0.1"))}},
        {QStringLiteral("eth0"),
         2,
         {QHostAddress(QStringLiteral("169.254.10.20")), QHostAddress(QStringLiteral("198.18.0.1")),
          QHostAddress(QStringLiteral("fe80::1")), QHostAddress(QStringLiteral("198.19.0.1"))}},
        {QStringLiteral("eth1"), 3, {QHostAddress(QStringLiteral("169.254.0.1"))}},
        {QStringLiteral("eth2"), 4, {}},
        {QStringLiteral("eth3"),
         5,
         {QHostAddress(QStringLiteral("169.253.255.255")), QHostAddress(QStringLiteral("169.255.0.0"))}},
    };
    const QList<NetworkInterfaceInfo> usable = usableInterfaces(all);
    // Stops the test here on a wrong count, since the lines below index both entries.
    ASSERT_EQ(usable.size(), 2);
    EXPECT_EQ(usable[0].name, QStringLiteral("eth0"));
    // The addresses that remain keep their order, although the ones removed stood before and
    // between them.
    EXPECT_EQ(usable[0].addresses, (QList<QHostAddress>{QHostAddress(QStringLiteral("198.18.0.1")),
                                                        QHostAddress(QStringLiteral("198.19.0.1"))}));
    EXPECT_EQ(usable[1].name, QStringLiteral("eth3")); // just outside 169.254.0.0/16
    EXPECT_EQ(usable[1].addresses.size(), 2);
    EXPECT_EQ(renderInterfaces(usable),
              QStringLiteral(
                  "[DISCOVERY] Network interfaces: eth0 (198.18.0.1, 198.19.0.1), eth3 (169.253.255.255, "
                  "169.255.0.0)"));
    // An empty list gets wording of its own, so the log line does not simply break off after the
    // colon.
    EXPECT_EQ(renderInterfaces({}), QStringLiteral("[DISCOVERY] Network interfaces: none usable"));
}

TEST(DiscoveryResultLog, OneLinePerRecordInOrder) {
    DiscoveryResult r;
    r[0] = *parseDiscoveryReply(sampleReply());
    QByteArray second = sampleReply();
    second[reply::ip + 3] = 11;
    second[reply::status] = 0;
    r[1] = *parseDiscoveryReply(second);
    const QStringList lines = renderDiscoveryResult(r);
    // One heading line plus one line for each of the two records.
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("[DISCOVERY] Discovery result: 2 device(s)"));
    // The number after # is the record's key in the result. The suffix is joined to the version by
    // a hyphen, and the alias stands in quotes.
    EXPECT_EQ(lines[1],
              QStringLiteral("[DISCOVERY]   #0 ip 198.18.0.10, subnet 255.255.248.0, gateway 198.18.0.254, "
                             "port 502, dhcp 1, version v12.3.250-rc1, alias \"PLANT-7\", mac "
                             "0a:1b:2c:3d:4e:5f, status 2"));
    // The second line is checked just where its record differs from the first; a record without a
    // status prints the word none.
    EXPECT_TRUE(lines[2].contains(QStringLiteral("ip 198.18.0.11")) &&
                lines[2].endsWith(QStringLiteral("status none")));
}

// The simulator writes what the program reads: every read field survives the trip.
TEST(SimulatorReply, ReadsBackAsTheSettingsItWasBuiltFrom) {
    sim::SimSettings s;
    s.ip = QStringLiteral("198.18.0.11");
    s.subnet = QStringLiteral("255.255.255.0");
    s.gateway = QStringLiteral("198.18.0.1");
    // 1502 is 0x05DE. Its two bytes differ, so writing them in the wrong order would give another
    // port.
    s.port = 1502;
    s.dhcp = true;
    s.versionMajor = 2;
    s.versionMinor = 7;
    s.versionPatch = 12;
    s.preRelease = QString(31, QLatin1Char('p')); // a full field still ends before the alias
    s.alias = QStringLiteral("LINE-3");
    s.mac = QStringLiteral("02:00:5e:10:00:0b");
    // The status code is an argument of its own and not part of the settings; it comes back below
    // as the record's status.
    const QByteArray encoded = sim::udpreply::encode(s, 3);
    ASSERT_EQ(encoded.size(), 267);
    const DeviceInfo d = *parseDiscoveryReply(encoded);
    EXPECT_EQ(d.ip, s.ip);
    EXPECT_EQ(d.subnet, s.subnet);
    EXPECT_EQ(d.gateway, s.gateway);
    EXPECT_EQ(d.portNumber(), 1502);
    EXPECT_EQ(d.dhcp, 1);
    // The three numbers are compared as one text, so a swap between them shows as well.
    EXPECT_EQ(QStringLiteral("%1.%2.%3").arg(d.verMajor).arg(d.verMinor).arg(d.verPatch),
              QStringLiteral("2.7.12"));
    EXPECT_EQ(d.suffixText(), s.preRelease);
    EXPECT_EQ(d.aliasText(), s.alias);
    EXPECT_EQ(d.macText(), s.mac);
    EXPECT_EQ(d.status, 3);

    s.alias.clear(); // no alias set: 0xFF, read as TARVEK
    EXPECT_EQ(parseDiscoveryReply(sim::udpreply::encode(s, 0))->aliasText(), QStringLiteral("TARVEK"));
    // Status code 0 is read back as no status, not as the number 0.
    EXPECT_FALSE(parseDiscoveryReply(sim::udpreply::encode(s, 0))->status.has_value());
}

// take() works on the caller's list: it removes the options it knows, with their values, and
// leaves the others in their order for the next parser. Values may follow as a separate argument
// or after an equals sign.
TEST(SimulatorCommandLine, TakesItsOptionsAndLeavesTheRest) {
    QStringList args{"tarvek-sim",          "--ip",     "198.18.0.10", "--alias",    "X",
                     "--restart-after=1.5", "--no-udp", "--listen",    "127.0.0.1:0"};
    const sim::SimUdpCommandLine o = sim::SimUdpCommandLine::take(args);
    // --listen and its address stay in the list although listenGiven reports them: this parser
    // notes the option without taking it.
    EXPECT_EQ(args, (QStringList{"tarvek-sim", "--alias", "X", "--listen", "127.0.0.1:0"}));
    EXPECT_FALSE(o.enabled);
    EXPECT_EQ(o.ip, QHostAddress(QStringLiteral("198.18.0.10")));
    // The option is given in seconds, fractions allowed, and stored in milliseconds: 1.5 becomes
    // 1500.
    EXPECT_EQ(o.restartAfterMs, 1500);
    EXPECT_TRUE(o.listenGiven);

    QStringList plain{"tarvek-sim"};
    const sim::SimUdpCommandLine d = sim::SimUdpCommandLine::take(plain);
    EXPECT_TRUE(d.enabled);
    // No --ip leaves the address unset, so a caller can tell that none was given.
    EXPECT_FALSE(d.ip.has_value());
    EXPECT_EQ(d.restartAfterMs, sim::SimUdpOptions::defaultRestartAfterMs);

    // In turn: a missing value, an IPv6 address, an IPv4 part above 255, a negative time and a
    // word instead of a number. The loop variable is a copy that can be changed, because take()
    // modifies the list it is given.
    for (QStringList bad : {QStringList{"sim", "--ip"}, QStringList{"sim", "--ip", "fe80::1"},
                            QStringList{"sim", "--ip=300.1.1.1"}, QStringList{"sim", "--restart-after", "-1"},
                            QStringList{"sim", "--restart-after", "soon"}})
        EXPECT_THROW(sim::SimUdpCommandLine::take(bad), std::invalid_argument) << bad.join(' ').toStdString();
}

TEST(SimulatorCommandLine, FaultSwitchesOfTheUdpSide) {
    QStringList args{"tarvek-sim",
                     "--udp-ignore-discovery",
                     "2",
                     "--udp-ignore-initial",
                     "--udp-initial-code=3",
                     "--udp-ignore-final",
                     "--udp-final-code",
                     "0",
                     "--udp-restart-notices",
                     "4",
                     "--alias",
                     "X"};
    const sim::SimUdpCommandLine o = sim::SimUdpCommandLine::take(args);
    EXPECT_EQ(args, (QStringList{"tarvek-sim", "--alias", "X"}));
    sim::SimUdpOptions applied;
    // Parsing and applying are separate steps: take() holds the values, and applyTo() puts them
    // into the options.
    o.applyTo(applied);
    EXPECT_EQ(applied.ignoreDiscoveryRequests, 2);
    EXPECT_TRUE(applied.ignoreInitial);
    EXPECT_EQ(applied.initialAckCode, 3);
    EXPECT_TRUE(applied.ignoreFinal);
    // Zero is a real acknowledgement code here. An unset optional would not compare equal to 0, so
    // this also shows that the code was set.
    EXPECT_EQ(applied.finalAckCode, 0);
    EXPECT_EQ(applied.restartNotices, 4);

    QStringList all{"sim", "--udp-ignore-discovery=all"};
    // The word all is stored as the largest int, so it works as an ordinary count that is too high
    // to be used up.
    EXPECT_EQ(sim::SimUdpCommandLine::take(all).ignoreDiscoveryRequests, std::numeric_limits<int>::max());

    QStringList plain{"sim"};
    sim::SimUdpOptions defaults;
    // Applying a command line without switches must leave the normal behaviour: nothing ignored,
    // no forced codes and one restart notice.
    sim::SimUdpCommandLine::take(plain).applyTo(defaults);
    EXPECT_EQ(defaults.ignoreDiscoveryRequests, 0);
    EXPECT_FALSE(defaults.ignoreInitial);
    EXPECT_FALSE(defaults.initialAckCode.has_value());
    EXPECT_FALSE(defaults.ignoreFinal);
    EXPECT_FALSE(defaults.finalAckCode.has_value());
    EXPECT_EQ(defaults.restartNotices, 1);

    // 256 is the first value that does not fit into one acknowledgement byte, and 1001 notices are
    // refused as too many. The others are negative numbers, a missing value and a word.
    for (QStringList bad :
         {QStringList{"sim", "--udp-final-code", "256"}, QStringList{"sim", "--udp-final-code", "-1"},
          QStringList{"sim", "--udp-initial-code"}, QStringList{"sim", "--udp-restart-notices", "1001"},
          QStringList{"sim", "--udp-restart-notices", "many"},
          QStringList{"sim", "--udp-ignore-discovery", "-3"}})
        EXPECT_THROW(sim::SimUdpCommandLine::take(bad), std::invalid_argument) << bad.join(' ').toStdString();
}

// Device text reaches the terminal with its control characters escaped.
TEST(DeviceText, ControlCharactersArePrintedEscaped) {
    const struct {
        QString from;
        QString shown;
    } cases[] = {
        {QStringLiteral("PLANT-7"), QStringLiteral("PLANT-7")},
        {QString::fromLatin1("\x1b[2J\x1b[31mRED"), QStringLiteral("\\x1b[2J\\x1b[31mRED")},
        {QString::fromLatin1("a\rb\nc\td\x07"), QStringLiteral("a\\x0db\\x0ac\\x09d\\x07")},
        {QString::fromLatin1("del\x7f csi\x9b nel\x85"), QStringLiteral("del\\x7f csi\\x9b nel\\x85")},
        {QString::fromLatin1("caf\xe9 \xa0nbsp"),
         QString::fromLatin1("caf\xe9 \xa0nbsp")}, // printable Latin-1 stays
        {QStringLiteral("abc") + QChar(0x202E) + QStringLiteral("cba"), QStringLiteral("abc\\u{202e}cba")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(printableText(c.from), c.shown) << c.from.toStdString();
}

// A listening socket asks for room for a burst of 1,000 replies and logs what it was granted;
// with that room, 1,000 replies of 267 bytes that arrive before the program reads any all come
// through.
TEST(DiscoveryListener, ReceiveBufferHoldsABurstOfAThousandReplies) {
    const QNetworkInterface lo = QNetworkInterface::interfaceFromName(QStringLiteral("lo"));
    if (!lo.isValid())
        GTEST_SKIP() << "no loopback interface";
    const QHostAddress loopback(QHostAddress::LocalHost);
    // Built by hand, because usableInterfaces() drops the loopback interface.
    NetworkInterfaceInfo iface{QStringLiteral("lo"), lo.index(), {loopback}};
    testsupport::LogCapture log;
    MulticastListener listener;
    QString error;
    // Port 0 lets the system choose a free port, which is why the port is read back from the
    // socket below.
    ASSERT_TRUE(listener.bind(iface, loopback, 0, &error)) << error.toStdString();
    QUdpSocket* socket = listener.unicastSocket();
    ASSERT_TRUE(socket);
    const int granted = socket->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
    const QString where = QStringLiteral("127.0.0.1:%1").arg(socket->localPort());
    // This is checked before the possible skip below, so the log line is tested even on a system
    // that grants a smaller buffer.
    EXPECT_TRUE(log.containsPrefix(QStringLiteral("[DISCOVERY] Receive buffer on %1: asked for %2 bytes, the "
                                                  "system granted %3")
                                       .arg(where)
                                       .arg(receiveBufferBytes)
                                       .arg(granted)))
        << log.lines().join('\n').toStdString();
    if (granted < receiveBufferBytes)
        GTEST_SKIP() << "the system grants only " << granted << " bytes (net.core.rmem_max)";

    int received = 0;
    const QByteArray reply = sampleReply();
    QUdpSocket sender;
    ASSERT_TRUE(sender.bind(loopback, 0));
    // The whole burst is sent before start() and before the event loop runs, so the system's
    // receive buffer has to hold it: 1,000 times 267 bytes is 267,000 bytes of content, plus what
    // the system adds for each datagram.
    for (int i = 0; i < burstReplies; ++i)
        ASSERT_EQ(sender.writeDatagram(reply, loopback, socket->localPort()), reply.size());
    // Counts a datagram when its content is unchanged, so a damaged one counts as lost.
    listener.start([&received, &reply](const QNetworkDatagram& d) { received += d.data() == reply ? 1 : 0; });
    // The number of rounds is limited, so a lost reply ends in a failed comparison and not in an
    // endless loop.
    for (int spins = 0; spins < 200 && received < burstReplies; ++spins)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(received, burstReplies);
}

TEST(RestartNotice, OnlyTheNoticeOfTheChosenCoupler) {
    // Hides the file's shared mac within this test.
    const QByteArray mac = QByteArray::fromHex("020000000001");
    const QByteArray notice = QByteArray::fromHex("4504020000000001");
    struct Case {
        const char* name;
        QByteArray datagram;
        QByteArray mac;
        bool expected;
    };
    // A notice is 0x45, 0x04 and the six MAC bytes; anything after those eight bytes is ignored.
    // The known MAC must itself be complete: comparing against an empty or shortened one could
    // match the notice of another coupler.
    const Case cases[] = {
        {"the notice", notice, mac, true},
        {"with trailing bytes", notice + QByteArray(4, '\0'), mac, true},
        {"one byte short", notice.left(7), mac, false},
        {"empty", QByteArray(), mac, false},
        {"other header", QByteArray::fromHex("4604020000000001"), mac, false},
        {"other command", QByteArray::fromHex("4502020000000001"), mac, false},
        {"other coupler", QByteArray::fromHex("4504020000000002"), mac, false},
        {"no MAC known", notice, QByteArray(), false},
        {"short MAC known", notice, mac.left(5), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isRestartNotice(c.datagram, c.mac), c.expected) << c.name;
}
