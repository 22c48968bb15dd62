/*
 * Carries SIGINT and SIGTERM from the handler to the Qt event loop through one process-wide socket
 * pair: onStopSignal() writes a byte to one end, and the notifier on the other end reads it and
 * emits signalled().
 */
#include "common/StopSignals.h"

#include <QSocketNotifier>

#include <sys/socket.h>
#include <unistd.h>

namespace tarvek {

namespace {

int g_pipe[2] = {-1, -1};

extern "C" void onStopSignal(int number) {
    const unsigned char byte = static_cast<unsigned char>(number);
    [[maybe_unused]] const auto n = ::write(g_pipe[0], &byte, 1);
}

} // namespace

StopSignals::StopSignals(QObject* parent) : QObject(parent) {
    // A descriptor already open means another object is active; this one then stays without a
    // notifier, and its destructor changes nothing.
    if (g_pipe[0] >= 0 || ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_pipe) != 0)
        return;
    m_notifier = new QSocketNotifier(g_pipe[1], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        unsigned char byte = 0;
        if (::read(g_pipe[1], &byte, 1) == 1)
            Q_EMIT signalled(int(byte));
    });
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &m_oldInt);
    ::sigaction(SIGTERM, &action, &m_oldTerm);
}

StopSignals::~StopSignals() {
    if (!m_notifier)
        return;
    ::sigaction(SIGINT, &m_oldInt, nullptr);
    ::sigaction(SIGTERM, &m_oldTerm, nullptr);
    delete m_notifier;
    m_notifier = nullptr;
    // Closed only after the old handlers are back; -1 lets a later object start again.
    for (int& fd : g_pipe) {
        ::close(fd);
        fd = -1;
    }
}

} // namespace tarvek
