#include "transport/BlockSocket.h"

#include <arpa/inet.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

#include "platform/SystemErrorText.h"

namespace {

// Live clients. Changed only where clients are created and destroyed (one thread);
// atomic so that a test on another thread may read it.
std::atomic<int> clientCount{0};

constexpr std::uint16_t SocketsVersion = 0x0101;

// Each of these failure messages is followed by SocketErrorText of the code.
[[noreturn]] void Fail(const char* step, int code) {
    throw EBlockSockException(std::string(step) + SocketErrorText(static_cast<std::uint32_t>(code)));
}

void SetOption(int fd, int level, int option, const char* step) {
    int value = 128;  // any non-zero value switches the option on
    if (::setsockopt(fd, level, option, &value, sizeof value) != 0) Fail(step, errno);
}

}  // namespace

std::string SocketErrorText(std::uint32_t code) { return std::to_string(code) + "\r\n" + SystemErrorText(code); }

class TBlockSockClient::Use {
public:
    explicit Use(TBlockSockClient& client) : FClient(client) {
        std::lock_guard lock(FClient.FLock);
        Fd = FClient.SocketHandle;
        if (Fd >= 0) ++FClient.FUsers;
    }
    ~Use() {
        if (Fd < 0) return;
        std::lock_guard lock(FClient.FLock);
        if (--FClient.FUsers == 0 && FClient.FOrphan >= 0) {
            ::close(FClient.FOrphan);
            FClient.FOrphan = -1;
        }
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    int Fd;

private:
    TBlockSockClient& FClient;
};

TBlockSockClient::TBlockSockClient() {
    if (clientCount.load() < 1) {
        if (int code = SocketLibrary::Startup(SocketsVersion, StartupData))
            Fail("WSAStartUp fail ! Error:", code);
    }
    ++clientCount;
}

TBlockSockClient::~TBlockSockClient() {
    Disconnect();
    if (--clientCount <= 0) SocketLibrary::Cleanup();
}

int TBlockSockClient::ClientCount() { return clientCount.load(); }

void TBlockSockClient::Connect(std::string_view host, std::uint16_t port) {
    if (Connected()) throw EBlockSockException("TBlockSockClient already connected !");

    // The new descriptor stays private to this call until the connection is made,
    // so a cancel meanwhile finds nothing to close and leaves the attempt alone.
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) Fail("Socket error: ", errno);
    try {
        SetOption(fd, IPPROTO_TCP, TCP_NODELAY, "SetSockOpt NODELAY error: ");
        SetOption(fd, SOL_SOCKET, SO_KEEPALIVE, "SetSockOpt KEEPALIVE error: ");

        std::memset(&PeerAddress, 0, sizeof PeerAddress);
        PeerAddress.sin_family = AF_INET;
        // inet_addr makes no name lookup; its "no address" value is also the value
        // of 255.255.255.255, which is therefore refused too.
        const std::string hostText(host);
        PeerAddress.sin_addr.s_addr = ::inet_addr(hostText.c_str());
        if (PeerAddress.sin_addr.s_addr == INADDR_NONE)
            throw EBlockSockException("Invalid IP address ! Text: " + hostText);
        PeerAddress.sin_port = htons(port);

        int rc;
        do rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&PeerAddress), sizeof PeerAddress);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) Fail("Socket connect error: ", errno);

        std::lock_guard lock(FLock);
        SocketHandle = fd;
        FHost = hostText;
        FPort = port;
        FConnected = true;
    } catch (...) {
        ::close(fd);
        throw;
    }
}

void SendBytes(int fd, const void* data, std::size_t size) {
    const auto* position = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        ssize_t sent = ::send(fd, position, size, MSG_NOSIGNAL);
        if (sent < 0) {
            if (errno == EINTR) continue;
            Fail("Socket - send error: ", errno);
        }
        if (sent == 0) throw EBlockSockException("Socket - Graceful close!");
        position += sent;
        size -= static_cast<std::size_t>(sent);
    }
}

void SendBlockOn(int fd, const TBlock& block) { SendBytes(fd, block.Raw(), block.size() + 1); }

std::uint8_t ReceiveBlockOn(int fd, TBlock& buffer) {
    std::uint8_t length;
    for (;;) {
        ssize_t got = ::recv(fd, &length, 1, 0);
        if (got == 1) break;
        if (got == 0) throw EBlockSockException("Socket - Graceful close!");
        if (errno != EINTR) Fail("Socket receive error: ", errno);
    }
    std::uint8_t* body = buffer.Raw() + 1;
    std::size_t received = 0;
    while (received < length) {
        ssize_t got = ::recv(fd, body + received, length - received, 0);
        if (got == 0) throw EBlockSockException("Socket - Graceful close!");
        if (got < 0) {
            if (errno == EINTR) continue;
            Fail("Socket - receive error: ", errno);
        }
        received += static_cast<std::size_t>(got);
    }
    buffer.Resize(length);
    return length;
}

void TBlockSockClient::SendBlock(const TBlock& block) {
    if (FObserver.Notify) FObserver.Notify(FObserver.Context, TBlockDirection::Sent, block);
    Use use(*this);
    if (use.Fd < 0) Fail("Socket - send error: ", EBADF);
    SendBlockOn(use.Fd, block);
}

std::uint8_t TBlockSockClient::ReceiveBlock(TBlock& buffer) {
    Use use(*this);
    if (use.Fd < 0) Fail("Socket receive error: ", EBADF);
    const std::uint8_t length = ReceiveBlockOn(use.Fd, buffer);
    if (FObserver.Notify) FObserver.Notify(FObserver.Context, TBlockDirection::Received, buffer);
    return length;
}

void TBlockSockClient::Disconnect() noexcept {
    std::lock_guard lock(FLock);
    if (SocketHandle >= 0) {
        // shutdown wakes a send or receive blocked on the socket; close waits for
        // the last thread inside one, so the number is never reused under it.
        ::shutdown(SocketHandle, SHUT_RDWR);
        if (FUsers == 0) ::close(SocketHandle);
        else FOrphan = SocketHandle;
        SocketHandle = -1;
    }
    FConnected = false;
    FHost.clear();
    FPort = 0;
}

bool TBlockSockClient::Connected() const {
    std::lock_guard lock(FLock);
    return FConnected;
}

int TBlockSockClient::Handle() const {
    std::lock_guard lock(FLock);
    return SocketHandle;
}

std::string TBlockSockClient::Host() const {
    std::lock_guard lock(FLock);
    return FHost;
}

std::uint16_t TBlockSockClient::Port() const {
    std::lock_guard lock(FLock);
    return FPort;
}
