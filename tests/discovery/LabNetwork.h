#pragma once
// Access to the lab network that scripts/lab builds around a test run: the computer's side is
// the namespace the test process runs in (interface tvk0, 198.18.0.1), the simulated couplers'
// side is a second namespace on the other end of the link (tvk1, 198.18.0.10, .11, ...).
// Tests that need it skip when they do not run inside the lab.

#include <QHostAddress>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

namespace labtest {

// True inside scripts/lab (its environment is set and the device namespace can be entered).
bool inLab();

QString hostInterface();        // tvk0
QHostAddress hostAddress();     // 198.18.0.1
QList<QHostAddress> couplers(); // 198.18.0.10, 198.18.0.11, ...

// While alive, the calling thread is in the device namespace: sockets bound meanwhile (and the
// interface list read meanwhile) belong to the couplers' side, and stay there afterwards.
class InDeviceNamespace {
public:
    InDeviceNamespace();
    ~InDeviceNamespace();
    InDeviceNamespace(const InDeviceNamespace&) = delete;
    InDeviceNamespace& operator=(const InDeviceNamespace&) = delete;

private:
    int m_home = -1;
};

// UDP sockets of this process (in the computer's namespace) bound to the local port.
int openUdpSocketsOnPort(quint16 port);

} // namespace labtest

#define REQUIRE_LAB()                                                                                        \
    do {                                                                                                     \
        if (!labtest::inLab())                                                                               \
            GTEST_SKIP()                                                                                     \
                << "needs the lab network: run through scripts/lab (ctest's test_discovery_lab does; "       \
                   "it runs these tests directly when this machine cannot make network namespaces)";         \
    } while (false)
