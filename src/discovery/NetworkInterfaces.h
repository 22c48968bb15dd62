#pragma once
// The computer's network interfaces with their IPv4 addresses, as every UDP exchange lists
// them: loopback and link-local (169.254.0.0/16) addresses left out, interfaces without a
// remaining address dropped. The list comes from a replaceable provider so that tests and the
// lab decide which interfaces the program uses.

#include <QHostAddress>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class QNetworkInterface;

namespace tarvek {

struct NetworkInterfaceInfo {
    QString name;
    int index = 0; // the system's interface index; 0 when unknown (then looked up by name)
    QList<QHostAddress> addresses;
};

// Returns the usable interfaces; may throw when the list cannot be obtained at all.
using InterfaceProvider = std::function<QList<NetworkInterfaceInfo>()>;

// The system's interfaces (every interface, every IPv4 address), unfiltered.
QList<NetworkInterfaceInfo> allSystemInterfaces();

// Leaves out loopback, link-local and non-IPv4 addresses and interfaces left without addresses.
QList<NetworkInterfaceInfo> usableInterfaces(const QList<NetworkInterfaceInfo>& all);

// The default provider: usableInterfaces(allSystemInterfaces()).
QList<NetworkInterfaceInfo> systemInterfaces();

// Replaces the provider for every later listing; an empty function restores the default.
// Returns the provider that was set before.
InterfaceProvider setInterfaceProvider(InterfaceProvider provider);

// The list from the current provider. Throws what the provider throws.
QList<NetworkInterfaceInfo> listNetworkInterfaces();

// Installs a provider for the lifetime of the object (tests).
class ScopedInterfaceProvider {
public:
    explicit ScopedInterfaceProvider(InterfaceProvider provider)
        : m_previous(setInterfaceProvider(std::move(provider))) {}
    ~ScopedInterfaceProvider() { setInterfaceProvider(std::move(m_previous)); }
    ScopedInterfaceProvider(const ScopedInterfaceProvider&) = delete;
    ScopedInterfaceProvider& operator=(const ScopedInterfaceProvider&) = delete;

private:
    InterfaceProvider m_previous;
};

// The number of addresses over all interfaces.
int addressCount(const QList<NetworkInterfaceInfo>& interfaces);

// Diagnostic-log line: "[DISCOVERY] Network interfaces: tvk0 (198.18.0.1), eth1 (10.0.0.2, 10.0.0.3)".
QString renderInterfaces(const QList<NetworkInterfaceInfo>& interfaces);

// Qt's object for the interface (by index, else by name); invalid when the system has no such one.
QNetworkInterface qtInterface(const NetworkInterfaceInfo& info);

} // namespace tarvek
