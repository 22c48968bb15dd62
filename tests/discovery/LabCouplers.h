#pragma once
// Simulated couplers on the device side of the lab link, run in this process: the simulator's
// UDP side on a fake device state, and a scripted peer for datagrams no coupler would send.

#include "FakeSimDevice.h"
#include "LabNetwork.h"

#include "discovery/NetworkInterfaces.h"
#include "discovery/UdpProtocol.h"
#include "discovery/UdpSockets.h"
#include "sim/udp/DiscoveryReply.h"
#include "sim/udp/SimUdpDevice.h"

#include <QNetworkDatagram>

#include <functional>
#include <memory>
#include <stdexcept>

namespace labtest {

struct LabCoupler {
    FakeSimDevice device;
    std::unique_ptr<tarvek::sim::SimUdpDevice> udp;

    QByteArray macBytes() const {
        return QByteArray::fromHex(device.settings.mac.toLatin1().replace(':', ""));
    }
};

// A coupler at the n-th lab coupler address, with MAC 02:00:00:00:00:(n+1) and its own alias.
inline std::unique_ptr<LabCoupler>
startCoupler(int n, tarvek::sim::SimUdpOptions options = {},
             const std::function<void(tarvek::sim::SimSettings&)>& tune = {}) {
    auto c = std::make_unique<LabCoupler>();
    const QHostAddress address = couplers().value(n);
    c->device.settings.ip = address.toString();
    c->device.settings.subnet = QStringLiteral("255.255.255.0");
    c->device.settings.gateway = hostAddress().toString();
    c->device.settings.port = 502;
    c->device.settings.alias = QStringLiteral("SIM-%1").arg(n);
    c->device.settings.mac = QStringLiteral("02:00:00:00:00:%1").arg(n + 1, 2, 10, QLatin1Char('0'));
    if (tune)
        tune(c->device.settings);
    options.address = address;
    c->udp = std::make_unique<tarvek::sim::SimUdpDevice>(c->device, options);
    QString error;
    InDeviceNamespace inside;
    if (!c->udp->start(&error))
        throw std::runtime_error("simulated coupler: " + error.toStdString());
    return c;
}

// A peer on the device side that sends whatever a test scripts, from a coupler address, to the
// group or straight to the computer.
class ScriptedPeer {
public:
    explicit ScriptedPeer(int n = 2) {
        const QHostAddress address = couplers().value(n);
        InDeviceNamespace inside;
        for (const tarvek::NetworkInterfaceInfo& i : tarvek::allSystemInterfaces())
            if (i.addresses.contains(address))
                m_iface = i;
        QString error;
        if (!m_listener.bind(m_iface, address, tarvek::udp::devicePort, &error) ||
            !m_listener.joinGroup(tarvek::udp::groupAddress(), &error) ||
            !tarvek::prepareMulticastSend(*m_listener.unicastSocket(), m_iface, address, &error))
            throw std::runtime_error("scripted peer: " + error.toStdString());
        m_listener.start([this](const QNetworkDatagram& d) {
            if (onDatagram)
                onDatagram(d);
        });
    }

    void toGroup(const QByteArray& data) {
        tarvek::sendDatagram(*m_listener.unicastSocket(), data, tarvek::udp::groupAddress(),
                             tarvek::udp::devicePort, nullptr);
    }
    void toComputer(const QByteArray& data) {
        tarvek::sendDatagram(*m_listener.unicastSocket(), data, hostAddress(), tarvek::udp::devicePort,
                             nullptr);
    }

    std::function<void(const QNetworkDatagram&)> onDatagram;

private:
    tarvek::NetworkInterfaceInfo m_iface;
    tarvek::MulticastListener m_listener;
};

} // namespace labtest
