/*
 * Connects the tests to the lab through environment variables and Linux network namespaces. Tests
 * ask inLab() first; the address helpers then read the lab's layout afresh on each call, with
 * fallbacks for the computer's side only. An InDeviceNamespace object moves the calling thread to
 * the couplers' side and its destructor moves it back, so both must run on the same thread.
 */
#include "LabNetwork.h"

#include <QFile>
#include <QtGlobal>

#include <fcntl.h>
#include <sched.h>
#include <unistd.h>

#include <stdexcept>

namespace labtest {

bool inLab() {
    if (qEnvironmentVariable("TARVEK_LAB") != QLatin1String("1"))
        return false;
    // Only the path's existence is checked here; entering the namespace is first tried by
    // InDeviceNamespace, which throws on failure.
    const QString ns = qEnvironmentVariable("TARVEK_LAB_DEVICE_NETNS");
    return !ns.isEmpty() && QFile::exists(ns);
}

QString hostInterface() {
    return qEnvironmentVariable("TARVEK_LAB_HOST_IF", QStringLiteral("tvk0"));
}

QHostAddress hostAddress() {
    return QHostAddress(qEnvironmentVariable("TARVEK_LAB_HOST_IP", QStringLiteral("198.18.0.1")));
}

QList<QHostAddress> couplers() {
    QList<QHostAddress> out;
    for (const QString& a :
         qEnvironmentVariable("TARVEK_LAB_COUPLER_IPS").split(QLatin1Char(' '), Qt::SkipEmptyParts))
        out << QHostAddress(a);
    return out;
}

InDeviceNamespace::InDeviceNamespace() {
    // setns moves just the calling thread, so the way back is taken from thread-self, before the
    // switch.
    m_home = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    const QByteArray path = qgetenv("TARVEK_LAB_DEVICE_NETNS");
    const int device = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (m_home < 0 || device < 0 || ::setns(device, CLONE_NEWNET) != 0) {
        if (device >= 0)
            ::close(device);
        throw std::runtime_error("cannot enter the lab's device namespace " + path.toStdString());
    }
    ::close(device);
}

InDeviceNamespace::~InDeviceNamespace() {
    if (m_home >= 0) {
        if (::setns(m_home, CLONE_NEWNET) != 0)
            std::terminate(); // a test thread left in the wrong namespace would mislead every later test
        ::close(m_home);
    }
}

int openUdpSocketsOnPort(quint16 port) {
    // /proc/self/net/udp lists the sockets of the main thread's namespace: "sl local_address ...",
    // the local address as hex IP:PORT.
    QFile f(QStringLiteral("/proc/self/net/udp"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // Four upper-case hex digits, as the kernel prints them: port 502 becomes ":01F6".
    const QString suffix = QStringLiteral(":%1").arg(port, 4, 16, QLatin1Char('0')).toUpper();
    int n = 0;
    const QList<QByteArray> lines = f.readAll().split('\n');
    for (int i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() > 1 && QString::fromLatin1(fields[1]).endsWith(suffix))
            ++n;
    }
    return n;
}

} // namespace labtest
