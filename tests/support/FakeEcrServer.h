#pragma once
// A scripted ECR Server peer for tests, on 127.0.0.1 and a free port. It records
// every byte it receives and plays a script to each connection it accepts: read a
// request block, answer with blocks or raw bytes (optionally in pieces), stall, or
// close early. After the script it reads on until the client closes.
//
// Threads: build the script, then Run; the server thread plays it. Received,
// Connections and WaitIdle may be called from any thread.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/SocketApi.h"

class FakeEcrServer {
public:
    // port 0 takes a free port; a fixed one is for the window's endpoint.
    explicit FakeEcrServer(std::uint16_t port = 0);
    ~FakeEcrServer();

    std::uint16_t Port() const { return FPort; }

    // Reads one block from the client.
    FakeEcrServer& Expect();
    // Reads one request, then answers it with its first four header bytes, code
    // and payload.
    FakeEcrServer& Reply(std::uint8_t code, const std::string& payload = "");
    // Sends raw bytes, in pieces of the given sizes (the rest in one piece), with a
    // short pause between pieces so that they arrive apart.
    FakeEcrServer& Send(const std::string& raw, std::vector<std::size_t> pieces = {});
    // Answers nothing more; waits until the client closes.
    FakeEcrServer& Stall();
    // Waits until OpenGate (bounded, to catch a hang), then plays on: a test does
    // something at a known point of the exchange.
    FakeEcrServer& Gate();
    void OpenGate();
    // Closes the connection at once.
    FakeEcrServer& Close();

    // Starts serving; every connection gets the script.
    void Run();

    // Every byte received so far, from all connections in order.
    std::string Received() const;
    int Connections() const;
    // Waits until the current connection has ended (client closed or script
    // closed); false when it did not within the bound.
    bool WaitIdle(std::chrono::milliseconds bound = std::chrono::seconds(10));
    // Waits until at least count connections were accepted.
    bool WaitConnections(int count, std::chrono::milliseconds bound = std::chrono::seconds(10));

    // Builds a block in wire form: length byte, then bytes.
    static std::string Block(const std::string& bytes);

private:
    struct Step {
        enum Kind { Expect, Reply, Send, Stall, Close, Gate } What;
        std::string Bytes;
        std::vector<std::size_t> Pieces;
        std::uint8_t Code = 0;
    };

    void Serve();
    void Play(SocketApi::TSocket s);
    bool ReadBlock(SocketApi::TSocket s, std::string& block);
    void WriteAll(SocketApi::TSocket s, const std::string& bytes);

    std::vector<Step> FScript;  // written before Run, read by the server thread
    SocketApi::TSocket FListen = SocketApi::NoSocket;
    SocketApi::TWake FListenWake;  // ends the accept; set by the destructor
    std::uint16_t FPort = 0;
    std::thread FThread;

    mutable std::mutex FLock;  // guards everything below
    std::condition_variable FChanged;
    std::string FReceived;
    SocketApi::TSocket FConnection = SocketApi::NoSocket;
    SocketApi::TWake FConnectionWake;  // open while FConnection is
    int FConnections = 0;
    bool FBusy = false;
    bool FStopping = false;
    bool FGateOpen = false;
};
