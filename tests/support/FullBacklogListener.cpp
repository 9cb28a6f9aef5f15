#include "FullBacklogListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <thread>

FullBacklogListener::FullBacklogListener() {
    // A backlog of 0 holds one connection; the fillers after it wait in SYN_SENT.
    if (::listen(FListener.Fd(), 0) != 0) throw std::runtime_error("cannot listen");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(Port());
    for (int i = 0; i < 3; ++i) {
        FFillers.push_back(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0));
        ::connect(FFillers.back(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    // Until the first filler's handshake is done, the queue still has room.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

FullBacklogListener::~FullBacklogListener() {
    for (int fd : FFillers) ::close(fd);
}

std::string FullBacklogListener::AcceptAndRead(std::chrono::milliseconds period) {
    std::vector<pollfd> waits{{FListener.Fd(), POLLIN, 0}};
    std::string received;
    const auto until = std::chrono::steady_clock::now() + period;
    for (auto now = std::chrono::steady_clock::now(); now < until; now = std::chrono::steady_clock::now()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
        if (::poll(waits.data(), waits.size(), static_cast<int>(left) + 1) <= 0) continue;
        if (waits[0].revents & POLLIN) {
            const int fd = ::accept4(FListener.Fd(), nullptr, nullptr, SOCK_NONBLOCK);
            if (fd >= 0) waits.push_back({fd, POLLIN, 0});
        }
        for (std::size_t i = 1; i < waits.size(); ++i) {
            if (waits[i].fd < 0 || !(waits[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char buffer[512];
            const ssize_t got = ::read(waits[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                received.append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EAGAIN) {
                ::close(waits[i].fd);
                waits[i].fd = -1;  // poll skips it from now on
            }
        }
    }
    for (std::size_t i = 1; i < waits.size(); ++i)
        if (waits[i].fd >= 0) ::close(waits[i].fd);
    return received;
}
