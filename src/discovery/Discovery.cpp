/*
 * Sends the discovery request by multicast from the usable local addresses and repeats this until
 * a wanted reply was heard or the attempts run out. Each attempt lists the interfaces, opens its
 * own listeners and senders, waits out one listening window and closes them again. The reply
 * handlers and the coroutine share one record that grows over the attempts. The lookup by address
 * runs the same loop with a target and picks the matching record from the result.
 */
#include "discovery/Discovery.h"

#include "common/Log.h"
#include "discovery/NetworkInterfaces.h"
#include "discovery/PreciseSleep.h"
#include "discovery/UdpProtocol.h"
#include "discovery/UdpSockets.h"

#include <QCoro/QCoroTimer>

#include <chrono>
#include <memory>
#include <vector>

namespace tarvek {

namespace {

// What the reply handlers of one discovery share with it.
struct Collected {
    DiscoveryResult result;
    int counter = 0;
    std::optional<QString> targetIp;

    // False without a target as well, so callers look at targetIp before they rely on the answer.
    bool heardTarget() const {
        if (!targetIp)
            return false;
        for (const auto& [n, d] : result)
            if (d.ip == *targetIp)
                return true;
        return false;
    }
};

void handleReply(Collected& c, const QByteArray& datagram) {
    // Everything but a whole reply is ignored, the program's own looped-back request included.
    std::optional<DeviceInfo> info = parseDiscoveryReply(datagram);
    if (!info)
        return;
    if (c.targetIp && info->ip != *c.targetIp)
        return;
    // The counter is the key, so records are numbered 0, 1, 2 in order of arrival across all
    // attempts. Nothing merges equal replies: each accepted one gets its own number.
    c.result.emplace(c.counter, std::move(*info));
    ++c.counter;
}

// Turns a failed listing into an empty list, so the attempt opens no sockets, waits its window as
// usual and leaves the next attempt to list again.
QList<NetworkInterfaceInfo> interfacesOrNone() {
    try {
        return listNetworkInterfaces();
    } catch (const std::exception& e) {
        diagLog(QStringLiteral("[DISCOVERY] Cannot list the network interfaces: ") +
                QString::fromUtf8(e.what()));
    } catch (...) {
        diagLog(QStringLiteral("[DISCOVERY] Cannot list the network interfaces"));
    }
    return {};
}

} // namespace

QCoro::Task<DiscoveryResult> sendAndListenMulticast(std::optional<QString> targetIp,
                                                    DiscoveryTimings timings) {
    // Shared ownership, because every listener's handler holds a copy of this pointer: the record
    // lives as long as the last handler that may write to it.
    auto collected = std::make_shared<Collected>();
    collected->targetIp = targetIp;
    const QHostAddress group = udp::groupAddress();
    const QByteArray request = discoveryRequest();

    for (int attempt = 0;; ++attempt) {
        if (!collected->result.empty() && (!targetIp || collected->heardTarget()))
            break;

        // Listed anew in each attempt, so an interface that came up during the pause is used too.
        const QList<NetworkInterfaceInfo> interfaces = interfacesOrNone();
        diagLog(renderInterfaces(interfaces));

        std::vector<std::unique_ptr<MulticastListener>> listeners;
        std::vector<std::unique_ptr<QUdpSocket>> senders;
        for (const NetworkInterfaceInfo& iface : interfaces) {
            for (const QHostAddress& address : iface.addresses) {
                // Any step failing skips this address, silently.
                auto listener = std::make_unique<MulticastListener>();
                if (!listener->bind(iface, address, udp::devicePort, nullptr) ||
                    !listener->joinGroup(group, nullptr))
                    continue;
                // Listening starts before this address sends its request, so an early reply is not
                // missed.
                listener->start(
                    [collected](const QNetworkDatagram& d) { handleReply(*collected, d.data()); });
                // Kept before the sender is set up: if sending from this address fails, its
                // listener can still hear replies to requests sent from the others.
                listeners.push_back(std::move(listener));

                auto sender = std::make_unique<QUdpSocket>();
                if (!bindShared(*sender, address, 0, nullptr) ||
                    !prepareMulticastSend(*sender, iface, address, nullptr) ||
                    !sendDatagram(*sender, request, group, udp::devicePort, nullptr))
                    continue;
                senders.push_back(std::move(sender));
            }
        }

        // The window runs its full length even when a reply comes at once; what was heard is
        // judged only afterwards.
        auto window =
            preciseSleep(std::chrono::milliseconds(targetIp ? timings.targetListenMs : timings.listenMs));
        co_await window;

        senders.clear();
        listeners.clear(); // later replies are not seen

        if (targetIp ? collected->heardTarget() : !collected->result.empty())
            break;
        // With the default maxAttempts of 4, attempts 0 to 3 run with three pauses between them: a
        // search that hears nothing waits 4 * 3000 + 3 * 1000 = 15000 ms, or 7000 ms with a
        // target. A maxAttempts of 0 or less still makes one attempt.
        if (attempt >= timings.maxAttempts - 1)
            break;
        auto pause = preciseSleep(std::chrono::milliseconds(timings.pauseMs));
        co_await pause;
    }

    for (const QString& line : renderDiscoveryResult(collected->result))
        diagLog(line);
    co_return collected->result;
}

QCoro::Task<std::optional<DeviceInfo>> getDeviceInfoByIp(QString ip, DiscoveryTimings timings) {
    auto sendAndListenMulticastTask = sendAndListenMulticast(ip, timings);
    const DiscoveryResult result = co_await sendAndListenMulticastTask;
    // The handler already dropped replies from other addresses; if the coupler answered several
    // times, the first match is returned.
    for (const auto& [n, d] : result) {
        if (d.ip == ip)
            co_return d;
    }
    co_return std::nullopt;
}

} // namespace tarvek
