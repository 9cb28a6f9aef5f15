#pragma once
// The simulated ECR Server: a listening socket on 127.0.0.1 and one thread per
// connection, each answering requests with the SET rules, the journal's pages and
// the faults the options ask for.
//
// Owns the listening socket, the accept thread and every connection thread with
// its socket and wake. Construct, Start and Stop on one thread (main); Stop (also
// run by the destructor) wakes every blocked accept, receive and delay (by the
// wakes, and on POSIX the sockets' shutdown), and joins all threads.
// The options and the journals must outlive the server.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <list>
#include <mutex>
#include <thread>

#include "platform/Exception.h"
#include "platform/SocketApi.h"
#include "platform/SocketLibrary.h"
#include "sim/SimFd.h"
#include "sim/SimJournal.h"
#include "sim/SimOptions.h"
#include "sim/SimSetTable.h"

class ESimServer : public Exception {
public:
    using Exception::Exception;
};

// The journals of the registers served: element i is ECR i + 1. A deque, since a
// journal cannot move.
using SimJournals = std::deque<SimJournal>;

class SimServer {
public:
    // Binds and listens; throws ESimServer when the port cannot be taken. Serves
    // one register per journal, each with a SET table of its own.
    SimServer(const SimOptions& options, SimJournals& journals);
    ~SimServer();
    SimServer(const SimServer&) = delete;
    SimServer& operator=(const SimServer&) = delete;

    // The port actually taken (the free one chosen for port 0).
    std::uint16_t Port() const noexcept { return FPort; }

    void Start();
    void Stop() noexcept;

private:
    struct Connection {
        std::uint64_t Id = 0;
        SimFd Fd;  // closed by its own thread under FLock
        // Ends the thread's waits on Fd; open while Fd is, set by Stop under FLock.
        SocketApi::TWake Wake;
        bool Finished = false;  // under FLock
        std::thread Thread;
    };
    class ClientLoop;

    void AcceptLoop();
    void Serve(Connection& connection);
    void ReapFinished();
    // Waits ms milliseconds; false when the server stops meanwhile.
    bool Delay(std::uint32_t ms);

    const SimOptions& FOptions;
    SimJournals& FJournals;
    std::deque<SimSetTable> FSets;  // one per register, as FJournals
    TSocketStartupData FStartupData;
    bool FStarted = false;  // the sockets library, started by the constructor
    SimFd FListen;
    SocketApi::TWake FAcceptWake;  // ends the accept; set by Stop
    std::uint16_t FPort = 0;
    std::thread FAcceptThread;

    // Guards the connection list and the stop flag: the accept thread adds
    // connections, their threads mark their end, Stop shuts their sockets.
    std::mutex FLock;
    std::condition_variable FStopped;
    bool FStopping = false;
    std::list<Connection> FConnections;  // nodes stay put while their thread runs
    std::uint64_t FNextId = 1;           // accept thread only
};
