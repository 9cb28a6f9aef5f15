// Fuzz target: the command channel fed an arbitrary stream of reply bytes by a
// loopback peer. Whatever the bytes, every operation either returns or raises an
// Exception with a message; a crash, a hang (the peer's end of stream must end
// every exchange) or a read past a buffer is a fault.
//
// Input: byte 0 chooses the operations after Open (bit k set: the k-th one, mod 8,
// is a clear, else a data request), byte 1 is ReadData's capacity, the rest is what
// the peer sends, from the reply to COP_REQ on. The peer then ends its stream and
// reads until the channel closes.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "protocol/EcrClasses.h"
#include "protocol/EcrSrvConstants.h"

namespace {

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "broken: %s\n", what);
    std::abort();
}

// One listening socket on 127.0.0.1 for the whole run; its port.
std::uint16_t ListenerPort(int& listener) {
    static int fd = -1;
    static std::uint16_t port = 0;
    if (fd < 0) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        Check(fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                  ::listen(fd, 16) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0,
              "a loopback listener");
        port = ntohs(address.sin_port);
    }
    listener = fd;
    return port;
}

// Accepts one connection, sends the bytes, ends the stream and reads until the
// client closes. Gives up when no client comes (the channel failed to connect).
void Peer(int listener, const std::uint8_t* bytes, std::size_t size) {
    pollfd waiting{listener, POLLIN, 0};
    if (::poll(&waiting, 1, 5000) != 1) return;
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) return;
    for (std::size_t sent = 0; sent < size;) {
        const ssize_t n = ::send(fd, bytes + sent, size - sent, MSG_NOSIGNAL);
        if (n <= 0) break;  // the client has closed already
        sent += static_cast<std::size_t>(n);
    }
    ::shutdown(fd, SHUT_WR);
    char sink[512];
    while (::recv(fd, sink, sizeof sink, 0) > 0) {
    }
    ::close(fd);
}

void Operate(TEcrCommands& commands, std::uint16_t port, std::uint8_t choice, std::size_t capacity,
             bool& opened) {
    commands.Open("127.0.0.1", port, "", 1);
    opened = true;
    for (unsigned k = 0;; ++k) {
        // Each answered request consumes at least one 6-byte block of the input,
        // so the stream's end ends this loop.
        if (choice & (1u << (k % 8))) {
            commands.ClearEKL();
        } else {
            ShortString data;
            commands.ReadData(35, static_cast<std::int32_t>(k + 1), data, capacity);
            Check(data.size() <= capacity, "ReadData keeps to the capacity");
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    int listener;
    const std::uint16_t port = ListenerPort(listener);
    std::thread peer(Peer, listener, data + 2, size - 2);
    {
        TEcrCommands commands;
        bool opened = false;
        try {
            Operate(commands, port, data[0], data[1], opened);
        } catch (const EEcrCommand& e) {
            // Open never resends; the requests after it resend the transient codes.
            Check(e.ErrorCode != EcrError::Ok, "a server failure carries a non-zero code");
            Check(!opened || !IsTransientEcrError(e.ErrorCode), "a transient code is resent");
            Check(!e.Message().empty(), "a failure has a message");
        } catch (const Exception& e) {
            Check(!e.Message().empty(), "a failure has a message");
        } catch (...) {
            Check(false, "every failure is an Exception");
        }
        commands.Close();
        Check(!commands.Client.Connected() && commands.Client.Handle() < 0, "Close closes the socket");
    }
    peer.join();
    return 0;
}
