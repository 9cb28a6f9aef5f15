// Windows Sockets 2 behind SocketApi.h.
//
// A wait that a cancel must end is a wait on two events: the wake's own
// (manual reset, set by TWake::Set) and one the awaited call signals. Neither
// shutdown nor closesocket is relied on to wake a blocked call: under wine
// shutdown does not wake a blocked recv, and a close from another thread could
// hit a handle number that is in use again.
//
// A receive with a wake is one overlapped WSARecv: it completes at once where
// bytes are there, and otherwise signals the wake's receive event when they
// come; a cancel ends the wait, and CancelIoEx ends the receive before its
// buffer goes. Connect, Accept and Send wait on the socket's event, which
// WSAEventSelect ties to its network events; a tied socket is non-blocking, so
// they try the call first and wait only when it would block (overlapped calls
// ignore that mode).
//
// What a call costs counts: under wine every Winsock send, recv, wait and
// WSAEnumNetworkEvents is a round trip to the wineserver (a WaitForSingleObject
// with no timeout as well, which also yields the processor). So the cancel is
// looked at in memory before each call (TWake::Raised), and a receive whose
// bytes are not there yet costs its start and one wait, not a failed recv, a
// wait, WSAEnumNetworkEvents and a recv again.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mstcpip.h>

#include <windows.h>

#include <climits>
#include <optional>

#include "platform/SocketApi.h"
#include "platform/Thread.h"
#include "platform/WideText.h"

namespace SocketApi {

namespace {

SOCKET Native(TSocket s) { return static_cast<SOCKET>(s); }
HANDLE CancelEvent(const TWake& wake) { return reinterpret_cast<HANDLE>(wake.Native[0]); }
HANDLE SocketEvent(const TWake& wake) { return reinterpret_cast<HANDLE>(wake.Native[1]); }
HANDLE ReceiveEvent(const TWake& wake) { return reinterpret_cast<HANDLE>(wake.Native[2]); }

int SetOn(TSocket s, int level, int option) {
    const int value = 128;  // any non-zero value switches the option on
    return ::setsockopt(Native(s), level, option, reinterpret_cast<const char*>(&value), sizeof value) == 0
               ? 0
               : ::WSAGetLastError();
}

// One call of send or recv takes at most INT_MAX bytes.
int Chunk(std::size_t size) { return size > INT_MAX ? INT_MAX : static_cast<int>(size); }

// The system's text in language; 0 characters when it has none there.
DWORD Describe(std::uint32_t code, DWORD language, wchar_t (&buffer)[1024]) {
    return ::FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, language,
                            buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
}

// Waits until wake's socket has network events or wake is set: 0, or the code
// (CancelledError() for the wake). The socket's events are taken (and its event
// reset) here; the caller simply tries its call again.
int WaitTied(TSocket s, const TWake& wake, long* events = nullptr, int* connectError = nullptr) {
    const HANDLE waits[2] = {CancelEvent(wake), SocketEvent(wake)};
    const DWORD woken = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
    // The first of several signalled events is reported: a set wake wins.
    if (woken == WAIT_OBJECT_0) return CancelledError();
    if (woken != WAIT_OBJECT_0 + 1) return static_cast<int>(::GetLastError());
    WSANETWORKEVENTS network{};
    if (::WSAEnumNetworkEvents(Native(s), SocketEvent(wake), &network) != 0) return ::WSAGetLastError();
    if (events) *events = network.lNetworkEvents;
    if (connectError) *connectError = network.iErrorCode[FD_CONNECT_BIT];
    return 0;
}

// Waits until the call that would have blocked on s may go on: on its wake, or
// (untied) by polling s alone. false with the code set as the last error.
bool WaitToRetry(TSocket s, const TWake* wake, short pollEvents) {
    int code = 0;
    if (wake) {
        code = WaitTied(s, *wake);
    } else {
        WSAPOLLFD entry{Native(s), pollEvents, 0};
        if (::WSAPoll(&entry, 1, -1) == SOCKET_ERROR) code = ::WSAGetLastError();
    }
    if (code != 0) ::WSASetLastError(code);
    return code == 0;
}

// A call on a socket whose wake is set fails as cancelled, even when bytes are
// there to move: a peer that never stops sending must not keep it alive.
bool Cancelled(const TWake* wake) {
    if (!wake || !wake->Raised.load(std::memory_order_acquire)) return false;
    ::WSASetLastError(CancelledError());
    return true;
}

// One overlapped WSARecv on s, tied to wake: the bytes received, 0 at the end,
// or -1 with the code as the last error (CancelledError() for the wake). Where
// the receive must wait, the wait is on its event and the wake's (sleeping:
// marked as a sleeping worker meanwhile). A cancelled receive is ended and
// waited for here: the system writes into data and overlapped until it ends.
long ReceiveOverlapped(TSocket s, void* data, std::size_t size, const TWake& wake, bool sleeping) noexcept {
    if (Cancelled(&wake)) return -1;
    WSABUF buffer{static_cast<ULONG>(Chunk(size)), static_cast<char*>(data)};
    WSAOVERLAPPED overlapped{};
    overlapped.hEvent = ReceiveEvent(wake);
    DWORD flags = 0;
    DWORD got = 0;
    // The count comes from WSAGetOverlappedResult, as Winsock advises for an
    // overlapped call, even where it completes at once.
    if (::WSARecv(Native(s), &buffer, 1, nullptr, &flags, &overlapped, nullptr) != 0) {
        if (::WSAGetLastError() != WSA_IO_PENDING) return -1;
        std::optional<TWorkerSleeps> sleeps;
        if (sleeping) sleeps.emplace();
        const HANDLE waits[2] = {CancelEvent(wake), overlapped.hEvent};
        const DWORD woken = ::WaitForMultipleObjects(2, waits, FALSE, INFINITE);
        // The first of several signalled events is reported: a set wake wins.
        if (woken != WAIT_OBJECT_0 + 1) {
            const int code = woken == WAIT_OBJECT_0 ? CancelledError() : static_cast<int>(::GetLastError());
            ::CancelIoEx(reinterpret_cast<HANDLE>(Native(s)), &overlapped);
            ::WSAGetOverlappedResult(Native(s), &overlapped, &got, TRUE, &flags);
            ::WSASetLastError(code);
            return -1;
        }
    }
    if (!::WSAGetOverlappedResult(Native(s), &overlapped, &got, FALSE, &flags)) return -1;
    return static_cast<long>(got);
}

}  // namespace

int LastError() noexcept { return ::WSAGetLastError(); }

std::string ErrorText(std::uint32_t code) {
    wchar_t buffer[1024] = {};
    DWORD size = Describe(code, MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US), buffer);
    // A system without English texts: its own language (0 is the system's
    // search, from the neutral language to the user's), converted from UTF-16.
    if (size == 0) size = Describe(code, 0, buffer);
    // The system ends its texts with a line end: one line for a message.
    while (size > 0 && (buffer[size - 1] == L'\r' || buffer[size - 1] == L'\n' || buffer[size - 1] == L' ')) --size;
    return Utf8FromWide(std::wstring_view(buffer, size));
}

// WSA_OPERATION_ABORTED: what Winsock itself reports for a cancelled call.
int CancelledError() noexcept { return WSA_OPERATION_ABORTED; }
int NotSocketError() noexcept { return WSAENOTSOCK; }

TWake::~TWake() { Close(); }

void TWake::Close() noexcept {
    if (!IsOpen()) return;
    ::CloseHandle(CancelEvent(*this));
    ::WSACloseEvent(SocketEvent(*this));
    ::CloseHandle(ReceiveEvent(*this));
    Native[0] = Native[1] = Native[2] = -1;
}

int TWake::Open() noexcept {
    // Manual reset, all three: an overlapped call's event must be (the system
    // resets it when the call starts), and a set wake stays set.
    const HANDLE cancel = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!cancel) return static_cast<int>(::GetLastError());
    const HANDLE receive = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!receive) {
        const int code = static_cast<int>(::GetLastError());
        ::CloseHandle(cancel);
        return code;
    }
    const WSAEVENT socketEvent = ::WSACreateEvent();
    if (socketEvent == WSA_INVALID_EVENT) {
        const int code = ::WSAGetLastError();
        ::CloseHandle(receive);
        ::CloseHandle(cancel);
        return code;
    }
    Native[0] = reinterpret_cast<std::intptr_t>(cancel);
    Native[1] = reinterpret_cast<std::intptr_t>(socketEvent);
    Native[2] = reinterpret_cast<std::intptr_t>(receive);
    Raised.store(false, std::memory_order_relaxed);
    return 0;
}

// The flag first: a call that finds it unset and then waits sees the event set.
void TWake::Set() noexcept {
    Raised.store(true, std::memory_order_release);
    ::SetEvent(CancelEvent(*this));
}

TSocket OpenStream() noexcept {
    // Overlapped-capable as socket() makes them; never inherited by a child.
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, 0, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    return s == INVALID_SOCKET ? NoSocket : static_cast<TSocket>(s);
}

void Close(TSocket s) noexcept { ::closesocket(Native(s)); }

int SetNoDelay(TSocket s) noexcept { return SetOn(s, IPPROTO_TCP, TCP_NODELAY); }
int SetKeepAlive(TSocket s) noexcept { return SetOn(s, SOL_SOCKET, SO_KEEPALIVE); }

int Connect(TSocket s, std::uint32_t address, std::uint16_t port, const TWake& wake) noexcept {
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_addr.s_addr = address;
    peer.sin_port = ::htons(port);

    if (IsLoopbackAddress(address)) {
        // No SYN resent to a port of this machine that refuses (SIO_TCP_INITIAL_RTO,
        // Windows 8 and later); an older system refuses the request, which changes
        // nothing.
        TCP_INITIAL_RTO_PARAMETERS rto{TCP_INITIAL_RTO_UNSPECIFIED_RTT, TCP_INITIAL_RTO_NO_SYN_RETRANSMISSIONS};
        DWORD returned = 0;
        ::WSAIoctl(Native(s), SIO_TCP_INITIAL_RTO, &rto, sizeof rto, nullptr, 0, &returned, nullptr, nullptr);
    }
    // The tie makes s non-blocking, so that the wait can also watch the wake.
    if (::WSAEventSelect(Native(s), SocketEvent(wake), FD_CONNECT) != 0) return ::WSAGetLastError();
    int code = 0;
    if (::connect(Native(s), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        code = ::WSAGetLastError();
        while (code == WSAEWOULDBLOCK) {
            long events = 0;
            int connectError = 0;
            code = WaitTied(s, wake, &events, &connectError);
            if (code == 0 && (events & FD_CONNECT)) code = connectError;
            else if (code == 0) code = WSAEWOULDBLOCK;  // another event: wait on
        }
    }
    if (code == 0) code = Tie(s, wake);
    return code;
}

TSocket ListenLoopback(std::uint16_t port) noexcept {
    const SOCKET s = ::WSASocketW(AF_INET, SOCK_STREAM, 0, nullptr, 0, WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) return NoSocket;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = ::htonl(INADDR_LOOPBACK);
    address.sin_port = ::htons(port);
    // A plain bind: Windows refuses it for a port another listener holds, and
    // lets a restarted server take a port whose old connections still linger
    // (SO_EXCLUSIVEADDRUSE would not; SO_REUSEADDR would let a second listener in).
    if (::bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(s, SOMAXCONN) != 0) {
        const int code = ::WSAGetLastError();
        ::closesocket(s);
        ::WSASetLastError(code);
        return NoSocket;
    }
    return static_cast<TSocket>(s);
}

std::uint16_t LocalPort(TSocket s) noexcept {
    sockaddr_in address{};
    int size = sizeof address;
    if (::getsockname(Native(s), reinterpret_cast<sockaddr*>(&address), &size) != 0) return 0;
    return ::ntohs(address.sin_port);
}

TSocket Accept(TSocket listener, const TWake& wake) noexcept {
    if (::WSAEventSelect(Native(listener), SocketEvent(wake), FD_ACCEPT) != 0) return NoSocket;
    for (;;) {
        const SOCKET s = ::accept(Native(listener), nullptr, nullptr);
        if (s != INVALID_SOCKET) {
            // An accepted socket takes the listener's tie: undone, and blocking
            // again, as the header promises.
            u_long blocking = 0;
            if (::WSAEventSelect(s, nullptr, 0) != 0 || ::ioctlsocket(s, FIONBIO, &blocking) != 0 ||
                !::SetHandleInformation(reinterpret_cast<HANDLE>(s), HANDLE_FLAG_INHERIT, 0)) {
                const int code = ::WSAGetLastError();
                ::closesocket(s);
                ::WSASetLastError(code);
                return NoSocket;
            }
            return static_cast<TSocket>(s);
        }
        // A connection that went away before it was taken is no failure.
        const int error = ::WSAGetLastError();
        if (error == WSAECONNRESET) continue;
        if (error != WSAEWOULDBLOCK) return NoSocket;
        if (const int code = WaitTied(listener, wake)) {
            ::WSASetLastError(code);
            return NoSocket;
        }
    }
}

int Tie(TSocket s, const TWake& wake) noexcept {
    return ::WSAEventSelect(Native(s), SocketEvent(wake), FD_READ | FD_WRITE | FD_CLOSE) == 0 ? 0
                                                                                             : ::WSAGetLastError();
}

long Send(TSocket s, const void* data, std::size_t size, const TWake* wake) noexcept {
    for (;;) {
        if (Cancelled(wake)) return -1;
        const int sent = ::send(Native(s), static_cast<const char*>(data), Chunk(size), 0);
        if (sent != SOCKET_ERROR) return sent;
        if (::WSAGetLastError() != WSAEWOULDBLOCK || !WaitToRetry(s, wake, POLLWRNORM)) return -1;
    }
}

long Receive(TSocket s, void* data, std::size_t size, const TWake* wake) noexcept {
    if (wake) return ReceiveOverlapped(s, data, size, *wake, false);
    // An untied socket blocks in recv itself.
    for (;;) {
        const int got = ::recv(Native(s), static_cast<char*>(data), Chunk(size), 0);
        if (got != SOCKET_ERROR) return got;
        if (::WSAGetLastError() != WSAEWOULDBLOCK || !WaitToRetry(s, wake, POLLRDNORM)) return -1;
    }
}

long ReceiveSoon(TSocket s, void* data, std::size_t size, const TWake* wake) noexcept {
    SynchronizeSoon();  // the reply is on its way, and with it the next status
    // No spin here: under wine each try would be a wineserver round trip, and
    // the overlapped receive waits at the cost of one call.
    if (wake) return ReceiveOverlapped(s, data, size, *wake, true);
    return Receive(s, data, size, wake);
}

bool PeerClosed(TSocket s) noexcept {
    WSAPOLLFD entry{Native(s), POLLRDNORM, 0};
    if (::WSAPoll(&entry, 1, 0) == SOCKET_ERROR) return true;
    if (entry.revents & (POLLHUP | POLLERR | POLLNVAL)) return true;
    if (!(entry.revents & POLLRDNORM)) return false;
    // Readable: bytes, or the end. A peek tells which without taking a byte, and
    // does not wait, since the socket is readable.
    char byte;
    const int peeked = ::recv(Native(s), &byte, 1, MSG_PEEK);
    return peeked == 0 || (peeked == SOCKET_ERROR && ::WSAGetLastError() != WSAEWOULDBLOCK);
}

void Interrupt(TSocket s) noexcept { ::shutdown(Native(s), SD_BOTH); }

}  // namespace SocketApi
