#include "FakeEcrServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

FakeEcrServer::FakeEcrServer(std::uint16_t port) {
    FListen = ::socket(AF_INET, SOCK_STREAM, 0);
    int one = 1;
    ::setsockopt(FListen, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    if (::bind(FListen, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(FListen, 16) != 0)
        throw std::runtime_error("fake server cannot listen");
    socklen_t length = sizeof address;
    ::getsockname(FListen, reinterpret_cast<sockaddr*>(&address), &length);
    FPort = ntohs(address.sin_port);
}

FakeEcrServer::~FakeEcrServer() {
    {
        std::lock_guard lock(FLock);
        FStopping = true;
        if (FConnection >= 0) ::shutdown(FConnection, SHUT_RDWR);
        ::shutdown(FListen, SHUT_RDWR);
    }
    if (FThread.joinable()) FThread.join();
    ::close(FListen);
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
        int fd = ::accept(FListen, nullptr, nullptr);
        if (fd < 0) return;
        {
            std::lock_guard lock(FLock);
            if (FStopping) {
                ::close(fd);
                return;
            }
            FConnection = fd;
            ++FConnections;
            FBusy = true;
            FChanged.notify_all();
        }
        Play(fd);
        std::lock_guard lock(FLock);
        ::close(fd);
        FConnection = -1;
        FBusy = false;
        FChanged.notify_all();
    }
}

bool FakeEcrServer::ReadBlock(int fd, std::string& block) {
    unsigned char length;
    if (::recv(fd, &length, 1, MSG_WAITALL) != 1) return false;
    block.assign(length, '\0');
    std::size_t got = 0;
    while (got < length) {
        ssize_t n = ::recv(fd, block.data() + got, length - got, 0);
        if (n <= 0) return false;
        got += static_cast<std::size_t>(n);
    }
    std::lock_guard lock(FLock);
    FReceived += static_cast<char>(length);
    FReceived += block;
    return true;
}

void FakeEcrServer::WriteAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return;
        sent += static_cast<std::size_t>(n);
    }
}

void FakeEcrServer::Play(int fd) {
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
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return;
        std::lock_guard lock(FLock);
        FReceived.append(buffer, static_cast<std::size_t>(n));
    }
}
