#pragma once
// A port on 127.0.0.1 where a connect never completes: a listening socket with a backlog of
// zero that nobody accepts from, its queue filled by a few connections of its own. Further
// handshakes get no answer (the kernel drops their SYN), as with a host that never replies.

#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fcntl.h>
#include <poll.h>
#include <vector>

namespace testsupport {

class StuckListener {
public:
    StuckListener() {
        m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
            ::listen(m_listener, 0) != 0)
            return;
        socklen_t len = sizeof addr;
        ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        for (int i = 0; i < 3; ++i) {
            const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr); // EINPROGRESS or done
            m_fillers.push_back(fd);
        }
        // The queue is full once a filler's handshake has completed (it then waits in the queue);
        // the others' handshakes get no answer. Wait for that, not for a while.
        std::vector<pollfd> waiting;
        for (int fd : m_fillers)
            waiting.push_back(pollfd{fd, POLLOUT, 0});
        ::poll(waiting.data(), nfds_t(waiting.size()), 5000);
    }
    ~StuckListener() {
        for (int fd : m_fillers)
            ::close(fd);
        if (m_listener >= 0)
            ::close(m_listener);
    }
    StuckListener(const StuckListener&) = delete;
    StuckListener& operator=(const StuckListener&) = delete;

    // Zero when the socket could not be made.
    quint16 port() const { return m_port; }

private:
    int m_listener = -1;
    quint16 m_port = 0;
    std::vector<int> m_fillers;
};

} // namespace testsupport
