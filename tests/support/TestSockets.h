#pragma once
// The few socket calls that test peers need beyond SocketApi (a port bound but
// never listened on, a listener with a tiny queue, connects that never finish,
// reads that never wait), one implementation file per system like the platform's
// own. Threads: any; each socket belongs to the test that made it.

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/SocketApi.h"

namespace TestSockets {

using SocketApi::TSocket;

// Starts the system's sockets for the rest of the test program, whatever the
// clients' counted start-ups do (Winsock needs it before any socket is made;
// nothing to do on POSIX). Every function below starts them itself.
void StartSockets();

// A socket bound to 127.0.0.1 and a free port, not listening; throws
// std::runtime_error when there is none.
TSocket BoundLoopback(std::uint16_t& port);
// Listens on a bound socket with the given queue length; false on failure.
bool Listen(TSocket s, int backlog);
// Starts a connect to 127.0.0.1:port on a new non-blocking socket and returns
// the socket without waiting for the outcome.
TSocket StartConnect(std::uint16_t port);
// A connect that blocks until it is made: the socket, or NoSocket.
TSocket ConnectBlocking(std::uint16_t port);
// Waits up to bound for a connection on listener: the accepted socket, in
// non-blocking mode, or NoSocket.
TSocket AcceptWithin(TSocket listener, std::chrono::milliseconds bound);
// Waits up to bound for any of sockets to be readable (or closed, or failed);
// ready[i] tells which. False when none was within bound.
bool WaitReadable(const std::vector<TSocket>& sockets, std::chrono::milliseconds bound, std::vector<bool>& ready);
// Reads what a non-blocking socket holds: the bytes appended to into and true,
// or false once the peer closed or the socket failed.
bool ReadAvailable(TSocket s, std::string& into);

// Whether the option is switched on for s.
bool NoDelayOn(TSocket s);
bool KeepAliveOn(TSocket s);

}  // namespace TestSockets
