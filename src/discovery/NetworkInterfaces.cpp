/*
 * Supplies the list of interfaces and IPv4 addresses that the UDP code works with. Listing asks
 * the installed provider or, when none is set, takes Qt's interfaces and filters them. The
 * provider is one object shared by the whole process, and what a custom one returns is passed on
 * unfiltered.
 */
#include "discovery/NetworkInterfaces.h"

#include <QNetworkInterface>

namespace tarvek {

namespace {
// A function-local static is built on first use, so a provider can be set or asked for even while
// other globals are still being initialised.
InterfaceProvider& currentProvider() {
    static InterfaceProvider provider;
    return provider;
}

bool isUsable(const QHostAddress& a) {
    if (a.protocol() != QAbstractSocket::IPv4Protocol)
        return false;
    if (a.isLoopback())
        return false;
    // 169.254.0.0/16: addresses a host gives itself when nothing else answered.
    return !a.isInSubnet(QHostAddress(QStringLiteral("169.254.0.0")), 16);
}
} // namespace

QList<NetworkInterfaceInfo> allSystemInterfaces() {
    QList<NetworkInterfaceInfo> out;
    for (const QNetworkInterface& iface : QNetworkInterface::allInterfaces()) {
        NetworkInterfaceInfo info;
        info.name = iface.name();
        info.index = iface.index();
        for (const QNetworkAddressEntry& entry : iface.addressEntries()) {
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                info.addresses << entry.ip();
        }
        out << info;
    }
    return out;
}

QList<NetworkInterfaceInfo> usableInterfaces(const QList<NetworkInterfaceInfo>& all) {
    QList<NetworkInterfaceInfo> out;
    for (const NetworkInterfaceInfo& iface : all) {
        // Copying the entry keeps its name and index, which qtInterface() needs; only the
        // addresses are then refilled.
        NetworkInterfaceInfo kept = iface;
        kept.addresses.clear();
        for (const QHostAddress& a : iface.addresses) {
            if (isUsable(a))
                kept.addresses << a;
        }
        if (!kept.addresses.isEmpty())
            out << kept;
    }
    return out;
}

QList<NetworkInterfaceInfo> systemInterfaces() {
    return usableInterfaces(allSystemInterfaces());
}

InterfaceProvider setInterfaceProvider(InterfaceProvider provider) {
    // Handing back the old provider lets ScopedInterfaceProvider restore it, so nested scopes
    // unwind correctly.
    return std::exchange(currentProvider(), std::move(provider));
}

QList<NetworkInterfaceInfo> listNetworkInterfaces() {
    const InterfaceProvider& p = currentProvider();
    // Calling an empty std::function would throw std::bad_function_call, so empty selects the
    // default.
    return p ? p() : systemInterfaces();
}

int addressCount(const QList<NetworkInterfaceInfo>& interfaces) {
    int n = 0;
    for (const auto& i : interfaces)
        n += int(i.addresses.size());
    return n;
}

QString renderInterfaces(const QList<NetworkInterfaceInfo>& interfaces) {
    if (interfaces.isEmpty())
        return QStringLiteral("[DISCOVERY] Network interfaces: none usable");
    QStringList parts;
    for (const auto& i : interfaces) {
        QStringList addrs;
        for (const auto& a : i.addresses)
            addrs << a.toString();
        // Both values go into one arg() call, so a "%2" inside an interface name is not taken for
        // a placeholder.
        parts << QStringLiteral("%1 (%2)").arg(i.name, addrs.join(QStringLiteral(", ")));
    }
    return QStringLiteral("[DISCOVERY] Network interfaces: ") + parts.join(QStringLiteral(", "));
}

QNetworkInterface qtInterface(const NetworkInterfaceInfo& info) {
    // An index of 0 means unknown. An index the system no longer has falls through to the name as
    // well.
    if (info.index > 0) {
        QNetworkInterface byIndex = QNetworkInterface::interfaceFromIndex(info.index);
        if (byIndex.isValid())
            return byIndex;
    }
    return QNetworkInterface::interfaceFromName(info.name);
}

} // namespace tarvek
