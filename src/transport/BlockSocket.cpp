#include "transport/BlockSocket.h"

#include <atomic>
#include <optional>

#include "transport/Ipv4Address.h"

namespace {

// Live clients. Changed only where clients are created and destroyed (one thread);
// atomic so that a test on another thread may read it.
std::atomic<int> clientCount{0};

constexpr std::uint16_t SocketsVersion = 0x0101;

void Check(int code, const char* step) {
    if (code != 0) FailSocketStep(step, code);
}

}  // namespace

class TBlockSockClient::Use {
public:
    explicit Use(TBlockSockClient& client) : FClient(client) {
        std::lock_guard lock(FClient.FLock);
        Fd = FClient.SocketHandle;
        if (Fd != SocketApi::NoSocket) ++FClient.FUsers;
    }
    ~Use() {
        if (Fd == SocketApi::NoSocket) return;
        std::lock_guard lock(FClient.FLock);
        if (--FClient.FUsers == 0 && FClient.FOrphan != SocketApi::NoSocket) {
            SocketApi::Close(FClient.FOrphan);
            FClient.FOrphan = SocketApi::NoSocket;
            FClient.FWake.Close();
        }
    }
    Use(const Use&) = delete;
    Use& operator=(const Use&) = delete;

    SocketApi::TSocket Fd;
    // The wake the socket is tied to: open for as long as the socket is.
    const SocketApi::TWake* Wake() const { return &FClient.FWake; }

private:
    TBlockSockClient& FClient;
};

class TBlockSockClient::Waking {
public:
    // Fails as Connect does when the client was cancelled before.
    explicit Waking(TBlockSockClient& client) : FClient(client) {
        std::lock_guard lock(FClient.FLock);
        if (FClient.FCancelled) FailSocketStep("Socket connect error: ", SocketApi::CancelledError());
        Check(FClient.FWake.Open(), "Socket error: ");
    }
    // The connection is made: the wake now lives as long as its socket.
    void Keep() noexcept { FKept = true; }
    ~Waking() {
        if (FKept) return;
        std::lock_guard lock(FClient.FLock);
        FClient.FWake.Close();
    }
    Waking(const Waking&) = delete;
    Waking& operator=(const Waking&) = delete;

private:
    TBlockSockClient& FClient;
    bool FKept = false;
};

TBlockSockClient::TBlockSockClient() {
    if (clientCount.load() < 1) {
        if (int code = SocketLibrary::Startup(SocketsVersion, StartupData))
            FailSocketStep("WSAStartUp fail ! Error:", code);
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
    Waking waking(*this);

    // The new descriptor stays private to this call until the connection is made:
    // a cancel meanwhile only sets the wake, and this thread closes it.
    const SocketApi::TSocket fd = SocketApi::OpenStream();
    if (fd == SocketApi::NoSocket) FailSocketStep("Socket error: ", SocketApi::LastError());
    try {
        Check(SocketApi::SetNoDelay(fd), "SetSockOpt NODELAY error: ");
        Check(SocketApi::SetKeepAlive(fd), "SetSockOpt KEEPALIVE error: ");

        const std::string hostText(host);
        const std::optional<std::uint32_t> address = ParseIpv4Address(hostText, TIpv4Text::Classic);
        if (!address || *address == Ipv4Broadcast)
            throw EBlockSockException("Invalid IP address ! Text: " + hostText);
        PeerAddress = *address;
        Check(SocketApi::Connect(fd, PeerAddress, port, FWake), "Socket connect error: ");

        std::lock_guard lock(FLock);
        // A cancel that came after the connect ended but before this point.
        if (FCancelled) FailSocketStep("Socket connect error: ", SocketApi::CancelledError());
        SocketHandle = fd;
        FReceived.Clear();
        FHost = hostText;
        FPort = port;
        FConnected = true;
        waking.Keep();
    } catch (...) {
        SocketApi::Close(fd);
        throw;
    }
}

void TBlockSockClient::SendBlock(const TBlock& block) {
    // The observer hears of a block once it has gone out, or that its send failed.
    try {
        Use use(*this);
        if (use.Fd == SocketApi::NoSocket) FailSocketStep("Socket - send error: ", SocketApi::NotSocketError());
        SendBlockOn(use.Fd, block, use.Wake());
    } catch (const EBlockSockException&) {
        if (FObserver.Notify) FObserver.Notify(FObserver.Context, TBlockDirection::SendFailed, block);
        throw;
    }
    if (FObserver.Notify) FObserver.Notify(FObserver.Context, TBlockDirection::Sent, block);
}

std::uint8_t TBlockSockClient::ReceiveBlock(TBlock& buffer) {
    Use use(*this);
    if (use.Fd == SocketApi::NoSocket) FailSocketStep("Socket receive error: ", SocketApi::NotSocketError());
    const std::uint8_t length = ReceiveBlockOn(use.Fd, buffer, FReceived, use.Wake());
    if (FObserver.Notify) FObserver.Notify(FObserver.Context, TBlockDirection::Received, buffer);
    return length;
}

void TBlockSockClient::DisconnectLocked() noexcept {
    if (SocketHandle != SocketApi::NoSocket) {
        // The wake and Interrupt wake a send or receive blocked on the socket
        // (which of them does it depends on the system); the close waits for the
        // last thread inside one, so the number is never reused under it. The
        // wake goes with its socket.
        if (FWake.IsOpen()) FWake.Set();
        SocketApi::Interrupt(SocketHandle);
        if (FUsers == 0) {
            SocketApi::Close(SocketHandle);
            FWake.Close();
        } else {
            FOrphan = SocketHandle;
        }
        SocketHandle = SocketApi::NoSocket;
    }
    FConnected = false;
    FHost.clear();
    FPort = 0;
}

void TBlockSockClient::Disconnect() noexcept {
    std::lock_guard lock(FLock);
    DisconnectLocked();
}

void TBlockSockClient::Cancel() noexcept {
    std::lock_guard lock(FLock);
    FCancelled = true;
    // Under the lock, so the worker's Open of the wake comes before or after, whole.
    if (FWake.IsOpen()) FWake.Set();
    DisconnectLocked();
}

bool TBlockSockClient::Cancelled() const {
    std::lock_guard lock(FLock);
    return FCancelled;
}

bool TBlockSockClient::Connected() const {
    std::lock_guard lock(FLock);
    return FConnected;
}

SocketApi::TSocket TBlockSockClient::Handle() const {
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
