/*
 * Sets up UDP sockets for sharing a port and for multicast on one chosen interface, and runs a
 * listener made of two such sockets. The listener expects its calls in order: bind() creates both
 * sockets, joinGroup() needs the second of them, and start() connects them to a handler. From then
 * on readyRead leads to drain(), which reads each datagram, asks accepts() whether it belongs here
 * and passes it to the handler. close() undoes all of this, and bind() and the destructor go
 * through it as well.
 */
#include "discovery/UdpSockets.h"

#include "common/Log.h"
#include "discovery/UdpProtocol.h"

#include <QNetworkInterface>
#include <QVariant>

#ifdef Q_OS_UNIX
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <sys/socket.h>
#endif

namespace tarvek {

namespace {

// Callers may pass a null error pointer when they only need the bool result.
void setError(QString* error, const QString& text) {
    if (error)
        *error = text;
}

// The system's index of the interface; 0 when it cannot be found.
int interfaceIndex(const NetworkInterfaceInfo& iface) {
    if (iface.index > 0)
        return iface.index;
    // Looking the interface up by name is the fallback when the record has no positive index.
    // Callers rely on 0 for a failure: accepts() then skips its interface check.
    const QNetworkInterface qi = QNetworkInterface::interfaceFromName(iface.name);
    return qi.isValid() ? qi.index() : 0;
}

#ifdef Q_OS_UNIX
QString errnoText() {
    // errno is read at the moment of the call, so this must run before any other system call can
    // overwrite the failure.
    return QString::fromLocal8Bit(std::strerror(errno));
}

in_addr inAddr(const QHostAddress& a) {
    in_addr r{};
    r.s_addr = htonl(a.toIPv4Address());
    return r;
}

bool setIpOption(QUdpSocket& s, int option, const void* value, socklen_t size, const char* what,
                 QString* error) {
    // Qt reports a descriptor of -1 until the socket is bound or otherwise opened, so options can
    // only be set after bind.
    if (s.socketDescriptor() < 0) {
        setError(error, QStringLiteral("%1: the socket is not open").arg(QLatin1String(what)));
        return false;
    }
    if (::setsockopt(int(s.socketDescriptor()), IPPROTO_IP, option, value, size) != 0) {
        setError(error, QStringLiteral("%1: %2").arg(QLatin1String(what), errnoText()));
        return false;
    }
    return true;
}
#endif

} // namespace

bool bindShared(QUdpSocket& socket, const QHostAddress& address, quint16 port, QString* error) {
    if (!socket.bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        setError(error, socket.errorString());
        return false;
    }
    return true;
}

int requestReceiveBuffer(QUdpSocket& socket) {
    socket.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, receiveBufferBytes);
    // Setting the option returns no result, so the value is read back. The request is 1,000 x
    // 2,048 = 2,048,000 bytes; an unreadable option converts to 0 and therefore takes the warning
    // branch.
    const int granted = socket.socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
    const QString where =
        socket.localAddress().toString() + QLatin1Char(':') + QString::number(socket.localPort());
    if (granted < receiveBufferBytes)
        diagLog(QStringLiteral("[DISCOVERY] Receive buffer on %1: asked for %2 bytes, the system granted %3 "
                               "(a burst of replies may be lost; see net.core.rmem_max)")
                    .arg(where)
                    .arg(receiveBufferBytes)
                    .arg(granted));
    else
        diagLog(QStringLiteral("[DISCOVERY] Receive buffer on %1: asked for %2 bytes, the system granted %3")
                    .arg(where)
                    .arg(receiveBufferBytes)
                    .arg(granted));
    return granted;
}

bool prepareMulticastSend(QUdpSocket& socket, const NetworkInterfaceInfo& iface, const QHostAddress& address,
                          QString* error) {
#ifdef Q_OS_UNIX
    const int ttl = udp::multicastTtl;
    if (!setIpOption(socket, IP_MULTICAST_TTL, &ttl, sizeof ttl, "IP_MULTICAST_TTL", error))
        return false;
    ip_mreqn req{};
    req.imr_address = inAddr(address);
    // The index names the interface directly. If it is 0, Linux looks for the interface by the
    // address instead, which is why both fields are filled; the group field has no role in this
    // option and stays zero.
    req.imr_ifindex = interfaceIndex(iface);
    return setIpOption(socket, IP_MULTICAST_IF, &req, sizeof req, "IP_MULTICAST_IF", error);
#else
    socket.setSocketOption(QAbstractSocket::MulticastTtlOption, udp::multicastTtl);
    // Qt's multicast interface setter returns nothing, so an unknown interface has to be caught
    // before the call.
    const QNetworkInterface qi = qtInterface(iface);
    if (!qi.isValid()) {
        setError(error, QStringLiteral("no interface named %1").arg(iface.name));
        return false;
    }
    socket.setMulticastInterface(qi);
    return true;
#endif
}

bool sendDatagram(QUdpSocket& socket, const QByteArray& data, const QHostAddress& to, quint16 port,
                  QString* error) {
    const qint64 sent = socket.writeDatagram(data, to, port);
    // A refused send returns -1 and differs from any size, so one comparison covers both failures.
    // An empty datagram returns 0, equals its size and counts as sent.
    if (sent != data.size()) {
        setError(error, sent < 0 ? socket.errorString() : QStringLiteral("datagram sent short"));
        return false;
    }
    return true;
}

MulticastListener::MulticastListener(QObject* parent) : QObject(parent) {}

MulticastListener::~MulticastListener() {
    // The sockets are children of this object, so without this call the QObject destructor would
    // delete them directly, even in the middle of their own signal.
    close();
}

bool MulticastListener::bind(const NetworkInterfaceInfo& iface, const QHostAddress& address, quint16 port,
                             QString* error) {
    // Binding again starts from nothing: the old sockets and the handler are dropped, so
    // joinGroup() and start() must follow each successful bind().
    close();
    m_iface = iface;
    m_address = address;
    m_ifindex = interfaceIndex(iface);
    auto* unicast = new QUdpSocket(this);
    auto* group = new QUdpSocket(this);
    // Both members are set before the first bind is tried, so that close() finds and releases both
    // sockets whichever step fails.
    m_unicast = unicast;
    m_group = group;
    if (!bindShared(*unicast, address, port, error) ||
        !bindShared(*group, QHostAddress(QHostAddress::AnyIPv4), port, error)) {
        close();
        return false;
    }
    // Room for a burst of replies from many couplers answering at once.
    requestReceiveBuffer(*unicast);
    requestReceiveBuffer(*group);
#if defined(Q_OS_UNIX) && defined(IP_MULTICAST_ALL)
    // Only the groups this socket joined itself, on the interface it joined them on.
    const int off = 0;
    if (!setIpOption(*group, IP_MULTICAST_ALL, &off, sizeof off, "IP_MULTICAST_ALL", error)) {
        close();
        return false;
    }
#endif
    return true;
}

bool MulticastListener::joinGroup(const QHostAddress& group, QString* error) {
    if (!m_group) {
        setError(error, QStringLiteral("the listener is not bound"));
        return false;
    }
    // accepts() compares destinations with this one address, so it holds the group of the latest
    // call. A failed join leaves the sockets open; closing them is up to the caller.
    m_groupAddress = group;
#ifdef Q_OS_UNIX
    ip_mreqn req{};
    req.imr_multiaddr = inAddr(group);
    req.imr_address = inAddr(m_address);
    req.imr_ifindex = m_ifindex;
    return setIpOption(*m_group, IP_ADD_MEMBERSHIP, &req, sizeof req, "IP_ADD_MEMBERSHIP", error);
#else
    const QNetworkInterface qi = qtInterface(m_iface);
    if (!qi.isValid() || !m_group->joinMulticastGroup(group, qi)) {
        setError(error, qi.isValid() ? m_group->errorString()
                                     : QStringLiteral("no interface named %1").arg(m_iface.name));
        return false;
    }
    return true;
#endif
}

void MulticastListener::start(Handler handler) {
    m_handler = std::move(handler);
    for (QUdpSocket* s : {m_unicast.data(), m_group.data()}) {
        if (!s)
            continue;
        const bool fromGroup = s == m_group;
        connect(s, &QUdpSocket::readyRead, this, [this, s, fromGroup] { drain(s, fromGroup); });
        // Datagrams may have arrived between bind() and this connection. Their readyRead has then
        // already passed, and Qt does not repeat it until something is read, so without this first
        // drain the socket could stay silent. Queuing it keeps the handler from running inside
        // start().
        if (s->hasPendingDatagrams())
            QMetaObject::invokeMethod(
                this, [this, s, fromGroup] { drain(s, fromGroup); }, Qt::QueuedConnection);
    }
}

void MulticastListener::close() {
    // Cleared first, so that a drain() still in its loop has nothing to call when close() comes
    // from inside the handler.
    m_handler = nullptr;
    for (QPointer<QUdpSocket>* p : {&m_unicast, &m_group}) {
        if (QUdpSocket* s = p->data()) {
            s->disconnect(this);
            s->close(); // releases the port at once
            // The socket may be the one whose readyRead is running right now: it must outlive
            // that call, also when this listener is being destroyed.
            s->setParent(nullptr);
            s->deleteLater();
        }
        *p = nullptr;
    }
}

bool MulticastListener::accepts(const QNetworkDatagram& d, bool fromGroupSocket) const {
    if (!fromGroupSocket)
        return true; // bound to our own address: only datagrams for it arrive
    // The any-address socket also sees unicast to other local addresses when no socket is bound
    // to them, and (should IP_MULTICAST_ALL be unavailable) groups of other interfaces.
    const QHostAddress dest = d.destinationAddress();
    // A null destination means the system did not supply one, and the datagram gets the benefit of
    // the doubt. Before joinGroup() the group address is null too, so a datagram with a known
    // destination is refused.
    if (!dest.isNull() && dest != m_groupAddress)
        return false;
    // Zero on either side means the interface is unknown and cannot be compared. With m_ifindex 3,
    // a datagram from interface 2 is refused, while one from 3 or 0 passes.
    return m_ifindex == 0 || d.interfaceIndex() == 0 || int(d.interfaceIndex()) == m_ifindex;
}

void MulticastListener::drain(QUdpSocket* socket, bool fromGroupSocket) {
    QPointer<MulticastListener> self(this);
    QPointer<QUdpSocket> s(socket);
    // Every condition is checked again after each handler call, because the handler may have
    // deleted the listener or closed the socket. The self pointer comes first, since the loop body
    // touches members.
    while (self && s && s->state() == QAbstractSocket::BoundState && s->hasPendingDatagrams()) {
        const QNetworkDatagram d = s->receiveDatagram();
        if (!d.isValid())
            break; // a read error; the datagram is gone and nothing else can be read now
        // The datagram has already left the queue here, so a refused one is dropped and the loop
        // goes on to the next.
        if (!accepts(d, fromGroupSocket) || !m_handler)
            continue;
        const Handler h = m_handler; // the handler may close or delete this listener
        h(d);
    }
}

} // namespace tarvek
