#include "FakeEcrServer.h"

#include <stdexcept>

#include "TestSockets.h"

FakeEcrServer::FakeEcrServer(std::uint16_t port) {
    TestSockets::StartSockets();
    FListen = SocketApi::ListenLoopback(port);
    if (FListen == SocketApi::NoSocket || FListenWake.Open() != 0) {
        if (FListen != SocketApi::NoSocket) SocketApi::Close(FListen);
        throw std::runtime_error("fake server cannot listen");
    }
    FPort = SocketApi::LocalPort(FListen);
}

FakeEcrServer::~FakeEcrServer() {
    {
        std::lock_guard lock(FLock);
        FStopping = true;
        FListenWake.Set();
        if (FConnection != SocketApi::NoSocket) {
            FConnectionWake.Set();
            SocketApi::Interrupt(FConnection);
        }
    }
    if (FThread.joinable()) FThread.join();
    SocketApi::Close(FListen);
}

FakeEcrServer& FakeEcrServer::Expect() {
    FScript.push_back({Step::Expect, {}, {}});
    return *this;
}

FakeEcrServer& FakeEcrServer::Reply(std::uint8_t code, const std::string& payload) {
    FScript.push_back({Step::Reply, payload, {}, code});
    return *this;
}

FakeEcrServer& FakeEcrServer::Send(const std::string& raw, std::vector<std::size_t> pieces) {
    FScript.push_back({Step::Send, raw, std::move(pieces)});
    return *this;
}

FakeEcrServer& FakeEcrServer::Gate() {
    FScript.push_back({Step::Gate, {}, {}});
    return *this;
}

void FakeEcrServer::OpenGate() {
    std::lock_guard lock(FLock);
    FGateOpen = true;
    FChanged.notify_all();
}

FakeEcrServer& FakeEcrServer::Stall() {
    FScript.push_back({Step::Stall, {}, {}});
    return *this;
}

FakeEcrServer& FakeEcrServer::Close() {
    FScript.push_back({Step::Close, {}, {}});
    return *this;
}

void FakeEcrServer::Run() { FThread = std::thread(&FakeEcrServer::Serve, this); }

std::string FakeEcrServer::Block(const std::string& bytes) {
    return std::string(1, static_cast<char>(bytes.size())) + bytes;
}

std::string FakeEcrServer::Received() const {
    std::lock_guard lock(FLock);
    return FReceived;
}

int FakeEcrServer::Connections() const {
    std::lock_guard lock(FLock);
    return FConnections;
}

bool FakeEcrServer::WaitIdle(std::chrono::milliseconds bound) {
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, bound, [&] { return FConnections > 0 && !FBusy; });
}

bool FakeEcrServer::WaitConnections(int count, std::chrono::milliseconds bound) {
    std::unique_lock lock(FLock);
    return FChanged.wait_for(lock, bound, [&] { return FConnections >= count; });
}

void FakeEcrServer::Serve() {
    for (;;) {
        const SocketApi::TSocket s = SocketApi::Accept(FListen, FListenWake);
        if (s == SocketApi::NoSocket) return;
        {
            std::lock_guard lock(FLock);
            if (FStopping || FConnectionWake.Open() != 0) {
                SocketApi::Close(s);
                return;
            }
            SocketApi::Tie(s, FConnectionWake);
            FConnection = s;
            ++FConnections;
            FBusy = true;
            FChanged.notify_all();
        }
        Play(s);
        std::lock_guard lock(FLock);
        SocketApi::Close(s);
        FConnectionWake.Close();
        FConnection = SocketApi::NoSocket;
        FBusy = false;
        FChanged.notify_all();
    }
}

bool FakeEcrServer::ReadBlock(SocketApi::TSocket s, std::string& block) {
    unsigned char length;
    if (SocketApi::Receive(s, &length, 1, &FConnectionWake) != 1) return false;
    block.assign(length, '\0');
    std::size_t got = 0;
    while (got < length) {
        const long n = SocketApi::Receive(s, block.data() + got, length - got, &FConnectionWake);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    std::lock_guard lock(FLock);
    FReceived += static_cast<char>(length);
    FReceived += block;
    return true;
}

void FakeEcrServer::WriteAll(SocketApi::TSocket s, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const long n = SocketApi::Send(s, bytes.data() + sent, bytes.size() - sent, &FConnectionWake);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

void FakeEcrServer::Play(SocketApi::TSocket fd) {
    std::string request;
    for (const Step& step : FScript) {
        switch (step.What) {
        case Step::Expect:
            if (!ReadBlock(fd, request)) return;
            break;
        case Step::Reply: {
            if (!ReadBlock(fd, request)) return;
            std::string header = request.substr(0, 4);
            header.resize(4, '\0');
            WriteAll(fd, Block(header + static_cast<char>(step.Code) + step.Bytes));
            break;
        }
        case Step::Send: {
            std::size_t at = 0;
            for (std::size_t piece : step.Pieces) {
                WriteAll(fd, step.Bytes.substr(at, piece));
                at += piece;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            if (at < step.Bytes.size()) WriteAll(fd, step.Bytes.substr(at));
            break;
        }
        case Step::Gate: {
            std::unique_lock lock(FLock);
            FChanged.wait_for(lock, std::chrono::seconds(60), [&] { return FGateOpen || FStopping; });
            break;
        }
        case Step::Stall:
            break;
        case Step::Close:
            return;
        }
        if (step.What == Step::Stall) break;
    }
    // Record whatever else arrives until the client closes.
    char buffer[512];
    for (;;) {
        const long n = SocketApi::Receive(fd, buffer, sizeof buffer, &FConnectionWake);
        if (n <= 0) return;
        std::lock_guard lock(FLock);
        FReceived.append(buffer, static_cast<std::size_t>(n));
    }
}
