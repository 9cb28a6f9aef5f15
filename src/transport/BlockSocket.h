#pragma once
// A blocking TCP client over IPv4 that exchanges length-prefixed blocks: one length
// byte L, then L bytes. Every failure is an EBlockSockException whose message names
// the failing step.
//
// Threads: a client is created and destroyed on one thread (the main thread), and
// used by one worker (Connect, SendBlock, ReceiveBlock, Disconnect). Two calls may
// come from another thread: Disconnect, which wakes a send or receive that is
// blocked on the socket at once, and Cancel, which also ends a pending connect and
// refuses every later one. The descriptor is closed exactly once, by whichever
// thread is the last to leave it, so no thread ever uses a closed number.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/SocketApi.h"
#include "platform/SocketLibrary.h"
#include "transport/BlockTransfer.h"

// Sent: the whole block went out. SendFailed: the send of the block failed, and
// none, part or all of it may be on the wire.
enum class TBlockDirection { Sent, SendFailed, Received };

// Sees every block that a client sends or receives, on the client's worker thread.
// Off (nullptr) by default; costs one test of a pointer per block when off.
struct TBlockObserver {
    void (*Notify)(void* context, TBlockDirection direction, const TBlock& block) = nullptr;
    void* Context = nullptr;
};

class TBlockSockClient {
public:
    TBlockSockClient();
    virtual ~TBlockSockClient();
    TBlockSockClient(const TBlockSockClient&) = delete;
    TBlockSockClient& operator=(const TBlockSockClient&) = delete;

    // Waits for the connection until it is made, fails, or Cancel is called.
    void Connect(std::string_view host, std::uint16_t port);
    void SendBlock(const TBlock& block);
    // Reads exactly one block into buffer and returns its length.
    std::uint8_t ReceiveBlock(TBlock& buffer);
    void Disconnect() noexcept;
    // Any thread: ends this client's use for good. Disconnects (waking a blocked
    // send or receive), ends a pending Connect, and makes every later Connect fail
    // with "Socket connect error: " and the code of a cancelled call, so that a
    // cancel that comes before or during the connect is never lost.
    void Cancel() noexcept;
    bool Cancelled() const;

    bool Connected() const;
    std::string Host() const;
    std::uint16_t Port() const;

    void SetObserver(TBlockObserver observer) { FObserver = observer; }

    // The current descriptor, or -1; for diagnostics on the owner thread only.
    SocketApi::TSocket Handle() const;

    // Live clients; the library is started while it is above 0.
    static int ClientCount();

private:
    // A descriptor borrowed for one send or receive; the last borrower after a
    // Disconnect closes it.
    class Use;
    // FWake, open for the length of one Connect.
    class Waking;

    // Disconnect's work; FLock held.
    void DisconnectLocked() noexcept;

    TSocketStartupData StartupData;
    // The peer of the current or last connect: address in network byte order.
    std::uint32_t PeerAddress = 0;

    // Guards the socket's state below, which the cancelling thread changes while
    // the worker may be inside a send or receive.
    mutable std::mutex FLock;
    SocketApi::TSocket SocketHandle = SocketApi::NoSocket;
    int FUsers = 0;          // threads inside a send or receive on SocketHandle
    SocketApi::TSocket FOrphan = SocketApi::NoSocket;  // disconnected while in use, closed by its last user
    bool FConnected = false;
    bool FCancelled = false;
    // Ends a pending connect and, where the system needs it, a blocked send or
    // receive: open from the start of Connect for as long as its socket (closed
    // with it), set by Cancel and Disconnect.
    SocketApi::TWake FWake;
    std::string FHost;
    std::uint16_t FPort = 0;

    TBlockObserver FObserver;
    // The worker's: what came in past the last block. Cleared by Connect.
    TReceiveBuffer FReceived;
};
