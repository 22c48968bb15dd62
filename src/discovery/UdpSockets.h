#pragma once
// UDP socket set-up shared by discovery, the device commands and the simulator: address-sharing
// binds, multicast sends out of one chosen interface, and per-interface group listeners.

#include "discovery/NetworkInterfaces.h"

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUdpSocket>

#include <functional>

namespace tarvek {

// The receive buffer each listening socket asks for: room for a burst of 1,000 discovery replies
// of 267 bytes. The kernel counts every queued datagram with its bookkeeping (about 1 KiB more
// than the payload on Linux), so the request is 1,000 x 2 KiB; what the system grants (capped by
// net.core.rmem_max) is read back and written to the diagnostic log.
inline constexpr int burstReplies = 1000;
inline constexpr int receiveBufferBytes = burstReplies * 2048;

// Asks for receiveBufferBytes on a bound socket and returns what the system granted (0 when it
// cannot be read); logs both with the socket's address.
int requestReceiveBuffer(QUdpSocket& socket);

// Binds to address:port with address sharing, so other sockets of this program (a second
// discovery, a factory reset) can use the same address and port at the same time.
bool bindShared(QUdpSocket& socket, const QHostAddress& address, quint16 port, QString* error);

// Makes a bound socket send its group datagrams out of the given interface only, from the given
// address, with the protocol's time-to-live. Without the interface choice the kernel would pick
// the interface of its multicast route, whatever interface the caller meant.
bool prepareMulticastSend(QUdpSocket& socket, const NetworkInterfaceInfo& iface, const QHostAddress& address,
                          QString* error);

// Sends one datagram; false (and the error) when the socket refused it or sent it short.
bool sendDatagram(QUdpSocket& socket, const QByteArray& data, const QHostAddress& to, quint16 port,
                  QString* error);

// Receives, for one address of one interface, the datagrams sent to the group on that interface
// and the datagrams sent to the address itself, at one port.
//
// Linux delivers group datagrams only to sockets bound to the any-address (or the group
// address), never to a socket bound to an interface's own address. So the listener holds two
// sockets: one bound to the interface address for unicast, and one bound to the any-address,
// joined to the group on this interface only. On that second socket IP_MULTICAST_ALL is turned
// off, otherwise the kernel would also hand it the group datagrams arriving on every other
// interface where any socket of the machine joined the group; and the arrival interface and
// destination of each datagram are checked as well (IP_PKTINFO through QNetworkDatagram), so
// one interface's traffic never shows up in another interface's listener.
class MulticastListener : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QNetworkDatagram&)>;

    explicit MulticastListener(QObject* parent = nullptr);
    ~MulticastListener() override;

    // Binds both sockets to the port (address sharing). On failure nothing stays open.
    bool bind(const NetworkInterfaceInfo& iface, const QHostAddress& address, quint16 port, QString* error);
    // Joins the group on the interface given to bind().
    bool joinGroup(const QHostAddress& group, QString* error);
    // Starts handing datagrams to the handler (datagrams that already wait are handed at once
    // from the event loop).
    void start(Handler handler);
    // Closes both sockets; no datagram is handed on afterwards. Safe inside the handler.
    void close();

    bool isOpen() const { return m_unicast || m_group; }
    QHostAddress address() const { return m_address; }
    const NetworkInterfaceInfo& interfaceInfo() const { return m_iface; }
    // The socket bound to the interface address (for sends from this address); null when closed.
    QUdpSocket* unicastSocket() const { return m_unicast; }

private:
    void drain(QUdpSocket* socket, bool fromGroupSocket);
    bool accepts(const QNetworkDatagram& d, bool fromGroupSocket) const;

    NetworkInterfaceInfo m_iface;
    QHostAddress m_address;
    QHostAddress m_groupAddress;
    int m_ifindex = 0;
    QPointer<QUdpSocket> m_unicast; // bound to the interface address
    QPointer<QUdpSocket> m_group;   // bound to the any-address, joined on the interface
    Handler m_handler;
};

} // namespace tarvek
