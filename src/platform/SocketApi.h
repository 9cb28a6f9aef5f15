#pragma once
// The operating system's socket calls that differ between platforms, for the block
// socket client and its peers. One implementation per platform, chosen at build
// time: SocketApiPosix.cpp here, a Winsock one on Windows. Like the calls they
// stand for, these report a failure by their result and leave its code for the
// caller, which turns it into its own exception; they retry interrupted calls
// themselves, so no caller ever sees EINTR.
//
// Cancel without touching a handle another thread uses: a worker's waits end on
// either its socket or its TWake, which a cancelling thread sets. Connect and
// Accept always wait on both. Send and Receive given a wake return once it is set
// (Winsock: a wait on the call's event, the overlapped receive's or the
// socket's, and the wake's, since shutdown does not wake a blocked recv there);
// on POSIX they block in the plain calls, which cost
// fewer system calls per block, and Interrupt (shutdown) wakes them. A canceller
// therefore does both, Set and Interrupt. Either way the socket stays open until
// its owner closes it, exactly once.
//
// Threads: a socket and its wake belong to one thread at a time, which opens,
// uses and closes them; TWake::Set and Interrupt may come from any thread. One
// thread at a time sends or receives on a socket with a wake (Winsock: the
// socket's event is shared by both directions).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>

namespace SocketApi {

// A socket handle (a descriptor on POSIX, a SOCKET on Windows).
using TSocket = std::intptr_t;
inline constexpr TSocket NoSocket = -1;

// The code of the socket call that just failed on this thread.
int LastError() noexcept;
// The system's description of code in English, whatever the user's locale (a
// Windows without English texts answers in its own language), in UTF-8, as one
// line with no line end; empty when the system knows no such code.
std::string ErrorText(std::uint32_t code);
// The codes the client reports for conditions of its own: a wait ended by the
// wake, and a call on a socket that is gone.
int CancelledError() noexcept;
int NotSocketError() noexcept;

// A one-way signal that ends waits: once set it stays set. Owns its objects (POSIX:
// an eventfd; Winsock: a manual-reset event, the event of the one socket tied
// to the wake, and the event of that socket's overlapped receive; the socket's
// owner closes them after the socket).
class TWake {
public:
    TWake() = default;
    ~TWake();
    TWake(const TWake&) = delete;
    TWake& operator=(const TWake&) = delete;

    // Creates the objects: 0, or the error code; Close (or the destructor) frees
    // them, and a closed wake may be opened again, unset. Owner thread.
    int Open() noexcept;
    void Close() noexcept;
    bool IsOpen() const noexcept { return Native[0] != -1; }
    // Any thread, while open; the caller orders it with Open and Close (the client
    // does so under its lock).
    void Set() noexcept;

    // The implementation's handles; -1 when not open.
    std::intptr_t Native[3] = {-1, -1, -1};
    // Winsock: whether Set was called since Open, so that Send and Receive look
    // at memory before each call, not at the event (a system call; under wine a
    // wineserver round trip). Set writes it on any thread, the owner reads it:
    // atomic, released before the event is set.
    std::atomic<bool> Raised{false};
};

// An IPv4 TCP socket in blocking mode, or NoSocket (LastError tells why).
TSocket OpenStream() noexcept;
void Close(TSocket s) noexcept;
// TCP_NODELAY and SO_KEEPALIVE on: 0, or the error code.
int SetNoDelay(TSocket s) noexcept;
int SetKeepAlive(TSocket s) noexcept;

// Whether address (network byte order) is one of this machine's own, 127.0.0.0/8.
// On Windows a connect there is told not to resend its SYN: a refused one then
// fails at once instead of after some 2 s of resends (Windows 8 and later).
inline bool IsLoopbackAddress(std::uint32_t address) noexcept {
    return reinterpret_cast<const unsigned char*>(&address)[0] == 127;
}

// Connects s to address (network byte order) and port and waits until the
// connection is made, has failed, or wake is set: 0, the failure's code, or
// CancelledError(). s stays open whatever the outcome; once connected it is tied
// to wake (as by Tie), ready for Send and Receive.
int Connect(TSocket s, std::uint32_t address, std::uint16_t port, const TWake& wake) noexcept;

// A socket listening on 127.0.0.1 and port (0: a free one the system picks), or
// NoSocket (LastError tells why). A port another listener holds is refused; a
// restarted server need not wait for the old one's connections to time out.
TSocket ListenLoopback(std::uint16_t port) noexcept;
// The local port s is bound to; 0 when the system cannot tell (LastError why).
std::uint16_t LocalPort(TSocket s) noexcept;
// Waits for a connection on listener or for wake: the new socket, in blocking
// mode, tied to nothing and kept from child processes; or NoSocket, with the code
// in LastError (CancelledError() when the wake ended the wait). A connection
// that went away before it was taken is skipped.
TSocket Accept(TSocket listener, const TWake& wake) noexcept;
// Ties the connected socket s to wake, so that Send and Receive given that wake
// end when it is set: 0, or the error code. A socket is tied to one wake at a
// time, until it is closed. Nothing to do on POSIX.
int Tie(TSocket s, const TWake& wake) noexcept;

// One send or receive, blocking until some bytes move: their count; 0 when the
// peer has closed (Receive); -1 on failure, with the code in LastError
// (CancelledError() when the wake ended the wait). wake is the one s is tied
// to, or nullptr. Send never raises SIGPIPE.
long Send(TSocket s, const void* data, std::size_t size, const TWake* wake) noexcept;
long Receive(TSocket s, void* data, std::size_t size, const TWake* wake) noexcept;

// Receive for a reply that a near peer sends within microseconds: on POSIX it
// first tries a non-blocking receive for at most ReceiveSpin (a thread that
// sleeps in the system pays a wake-up of about as long as a local round trip),
// then blocks as Receive, marked as a sleeping worker (TWorkerSleeps, Thread.h).
// On Windows (s tied to wake) it is Receive, one overlapped receive that takes
// bytes already there at once and otherwise waits, marked as a sleeping worker;
// no spin (under wine each try is a wineserver round trip).
// Interrupt ends the spin as it ends a blocked receive.
long ReceiveSoon(TSocket s, void* data, std::size_t size, const TWake* wake) noexcept;

// Whether the peer has closed its side of s (or s failed); never waits and
// consumes nothing.
bool PeerClosed(TSocket s) noexcept;

// Any thread, s still open: a plain Send or Receive blocked on s fails or sees
// the end at once on POSIX (not under every Winsock: set the wake there too), and
// so does every later one. Does not close s.
void Interrupt(TSocket s) noexcept;

}  // namespace SocketApi
