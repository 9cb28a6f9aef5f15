#pragma once
// A blocking TCP client over IPv4 that exchanges length-prefixed blocks: one length
// byte L, then L bytes. Every failure is an EBlockSockException whose message names
// the failing step.
//
// Threads: a client is created and destroyed on one thread (the main thread), and
// used by one worker (Connect, SendBlock, ReceiveBlock, Disconnect). The only call
// from another thread is Disconnect, which cancels: it wakes a send or receive that
// is blocked on the socket at once, and the descriptor is closed exactly once, by
// whichever thread is the last to leave it, so no thread ever uses a closed number.

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/Exception.h"
#include "platform/ShortString.h"
#include "platform/SocketLibrary.h"

// A block in its wire form: the length byte and up to 255 bytes.
using TBlock = ShortString;

class EBlockSockException : public Exception {
public:
    using Exception::Exception;
};

// The code in decimal, "\r\n", and the system's text for it (empty when the system
// has none).
std::string SocketErrorText(std::uint32_t code);

// Whole transfers on a connected socket that the caller owns and keeps open
// meanwhile: the only loops over send and recv, so EINTR and partial transfers
// are handled here alone. Failures are EBlockSockException, with the messages of
// TBlockSockClient's SendBlock and ReceiveBlock. Any thread.
void SendBytes(int fd, const void* data, std::size_t size);
void SendBlockOn(int fd, const TBlock& block);
// Receives one block into buffer; its length is set only once the whole body is
// in, so a failed receive never leaves a buffer that claims bytes it does not hold.
std::uint8_t ReceiveBlockOn(int fd, TBlock& buffer);

enum class TBlockDirection { Sent, Received };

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

    void Connect(std::string_view host, std::uint16_t port);
    void SendBlock(const TBlock& block);
    // Reads exactly one block into buffer and returns its length.
    std::uint8_t ReceiveBlock(TBlock& buffer);
    void Disconnect() noexcept;

    bool Connected() const;
    std::string Host() const;
    std::uint16_t Port() const;

    void SetObserver(TBlockObserver observer) { FObserver = observer; }

    // The current descriptor, or -1; for diagnostics on the owner thread only.
    int Handle() const;

    // Live clients; the library is started while it is above 0.
    static int ClientCount();

private:
    // A descriptor borrowed for one send or receive; the last borrower after a
    // Disconnect closes it.
    class Use;

    TSocketStartupData StartupData;
    sockaddr_in PeerAddress{};

    // Guards the socket's state below, which the cancelling thread changes while
    // the worker may be inside a send or receive.
    mutable std::mutex FLock;
    int SocketHandle = -1;
    int FUsers = 0;          // threads inside a send or receive on SocketHandle
    int FOrphan = -1;        // a descriptor disconnected while in use, closed by its last user
    bool FConnected = false;
    std::string FHost;
    std::uint16_t FPort = 0;

    TBlockObserver FObserver;
};
