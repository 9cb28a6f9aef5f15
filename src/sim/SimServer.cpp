#include "sim/SimServer.h"

#include <charconv>
#include <chrono>
#include <string>
#include <utility>

#include "platform/Files.h"
#include "protocol/EcrSrvConstants.h"
#include "protocol/Tools.h"
#include "text/DecimalNumber.h"
#include "text/VisibleText.h"
#include "transport/BlockTransfer.h"

namespace {

// A reply cut short by --drop carries this many bytes after its length byte.
constexpr std::size_t DroppedReplyBytes = 3;
// A --short-reply block: fewer bytes than the header, so no error code.
constexpr std::size_t ShortReplyBytes = 3;
// The sockets library's version the simulator asks for (Windows Sockets 2.2).
constexpr std::uint16_t SocketsVersion = 0x0202;

[[noreturn]] void Fail(const std::string& what, int error) {
    throw ESimServer(what + ": " + SocketApi::ErrorText(static_cast<std::uint32_t>(error)));
}

}  // namespace

// One connection's exchange: reads requests, answers each. Runs on the
// connection's own thread; the transient counter is its own.
class SimServer::ClientLoop {
public:
    ClientLoop(SimServer& server, Connection& connection)
        : FServer(server), FOptions(server.FOptions), FFd(connection.Fd.Get()), FWake(connection.Wake),
          FId(connection.Id),
          FFaulty(server.FOptions.FaultConnection == 0 || server.FOptions.FaultConnection == connection.Id),
          FTransientLeft(FFaulty ? server.FOptions.TransientCount : 0) {}

    void Run() {
        Log("connected", nullptr);
        TBlock request;
        while (ReadBlock(request) && Answer(request)) {
        }
        Log("closed", nullptr);
    }

private:
    // A closed or failed connection simply ends the exchange.
    bool ReadBlock(TBlock& block) {
        try {
            ReceiveBlockOn(FFd, block, &FWake);
            return true;
        } catch (const EBlockSockException&) {
            return false;
        }
    }

    bool Write(const void* data, std::size_t size) {
        try {
            SendBytes(FFd, data, size, &FWake);
            return true;
        } catch (const EBlockSockException&) {
            return false;
        }
    }

    // A request's header and payload, as SplitBlock gives them.
    struct Request {
        std::uint8_t Set = 0, Command = 0, Third = 0, Ecr = 0, Code = 0;
        ShortString Payload;
    };

    // Answers one request, step by step; false when the connection is to end.
    bool Answer(const TBlock& block) {
        Log("request", &block);
        Request request;
        SplitBlock(block, request.Set, request.Command, request.Third, request.Ecr, request.Code, request.Payload,
                   ShortString::Capacity);
        if (block.size() < BlockHeaderSize) return Reply(request, EcrError::Syntax);
        if (!IsKnownCommand(request.Command)) return Reply(request, EcrError::UnknownCommand);
        if (request.Ecr == 0 || request.Ecr > FServer.FJournals.size()) return Reply(request, EcrError::WrongEcr);
        if (request.Command == EcrCommand::CopReq) return AnswerCopReq(request);
        if (!Sets(request).Holds(request.Set, FId)) return Reply(request, EcrError::SetNotYours);

        // The client sends the same request again on these, so each real reply
        // is preceded by its own run of them.
        if (FTransientLeft > 0) {
            --FTransientLeft;
            return Reply(request, FOptions.TransientCode);
        }
        FTransientLeft = FFaulty ? FOptions.TransientCount : 0;

        if (request.Command == EcrCommand::Clear) return AnswerClear(request);
        return AnswerData(request);
    }

    static bool IsKnownCommand(std::uint8_t command) {
        return command == EcrCommand::CopReq || command == EcrCommand::Data || command == EcrCommand::Clear;
    }

    // The register a request names, once its number has been checked.
    SimJournal& Journal(const Request& request) { return FServer.FJournals[request.Ecr - 1u]; }
    SimSetTable& Sets(const Request& request) { return FServer.FSets[request.Ecr - 1u]; }

    bool AnswerCopReq(const Request& request) {
        if (FOptions.DenySet || !Sets(request).Take(request.Set, {FId, FFd}))
            return Reply(request, EcrError::SetTaken);
        return Reply(request, EcrError::Ok);
    }

    bool AnswerClear(const Request& request) {
        // A clear request with a fault never reaches the journal.
        const SimFault fault = FFaulty ? FOptions.ClearFault : SimFault{};
        if (fault.What == SimFault::None) Journal(request).Clear();
        return Deliver(fault, ReplyBlock(request, EcrError::Ok));
    }

    bool AnswerData(const Request& request) {
        const std::optional<std::uint32_t> index = PageIndex(request.Payload);
        if (!index) return Reply(request, EcrError::Syntax);
        const SimFault fault = FFaulty ? FOptions.FaultAt(*index) : SimFault{};
        ShortString page;
        AppendDataFields(page, EcrJournal::DataCode, *index);
        const bool found = Journal(request).AppendPage(*index, FOptions.End, page);
        const bool answered =
            Deliver(fault, found ? ReplyBlock(request, EcrError::Ok, page) : ReplyBlock(request, EcrError::EcrReports));
        // A sale made once the client has its page.
        if (const std::uint32_t sales = FOptions.GrowAt(*index); sales != 0 && fault.What == SimFault::None) {
            Journal(request).Grow(sales);
            Log("journal grew", nullptr);
        }
        return answered;
    }

    // The index of a data request's payload, which is exactly "35;INDEX;" with
    // INDEX from 1; nullopt for any other payload.
    static std::optional<std::uint32_t> PageIndex(const ShortString& payload) {
        constexpr auto DataCode = static_cast<std::uint32_t>(EcrJournal::DataCode);
        const ShortString code = GetField(payload, 1);
        const ShortString index = GetField(payload, 2);
        if (payload.size() != code.size() + index.size() + 2 || !ParseDecimal(code.view(), DataCode, DataCode))
            return std::nullopt;
        return ParseDecimal(index.view(), 1, UINT32_MAX);
    }

    // The reply to request: its first four header bytes, code and payload.
    static TBlock ReplyBlock(const Request& request, std::uint8_t code, const ShortString& payload = ShortString()) {
        return MakeBlock(request.Set, request.Command, request.Third, request.Ecr, code, payload);
    }

    bool Reply(const Request& request, std::uint8_t code) { return Send(ReplyBlock(request, code)); }

    // Sends block, or what fault makes of it; false when the connection is to end.
    bool Deliver(const SimFault& fault, TBlock block) {
        switch (fault.What) {
        case SimFault::None:
            break;
        case SimFault::Fail:
            block.Resize(BlockHeaderSize);
            block.Raw()[BlockHeaderSize] = fault.Code;
            break;
        case SimFault::Stall:
            Log("stalled", nullptr);
            return DrainUntilClosed();
        case SimFault::Drop:
            if (!FServer.Delay(FOptions.DelayMs)) return false;
            Write(block.Raw(), 1 + DroppedReplyBytes);
            Log("dropped", nullptr);
            return false;
        case SimFault::ShortReply:
            block.Resize(ShortReplyBytes);
            break;
        }
        return Send(block);
    }

    bool Send(const TBlock& block) {
        if (!FServer.Delay(FOptions.DelayMs)) return false;
        Log("reply", &block);
        return Write(block.Raw(), block.size() + 1);
    }

    // A stalled request is never answered; what else comes is read and dropped
    // until the client closes (or the server stops).
    bool DrainUntilClosed() {
        TBlock scratch;
        while (ReadBlock(scratch)) {
        }
        return false;
    }

    // One line on stderr, written with one call so lines of threads never mix.
    void Log(const char* what, const TBlock* block) {
        if (!FOptions.Log) return;
        if (!block) {
            WriteMessage(2, "connection " + std::to_string(FId) + ": " + what + "\n");
            return;
        }
        std::uint8_t set, command, third, ecr, code;
        ShortString payload;
        SplitBlock(*block, set, command, third, ecr, code, payload, ShortString::Capacity);
        // A client's bytes are shown, never obeyed: no forged line, no terminal escape.
        const std::string text = VisibleText(payload.view());
        WriteMessage(2, "connection " + std::to_string(FId) + ": " + what + " " + std::to_string(block->size()) +
                            " bytes: SET " + std::to_string(set) + " CMD " + std::to_string(command) + " ECR " +
                            std::to_string(ecr) + " CODE " + std::to_string(code) + " \"" + text + "\"\n");
    }

    SimServer& FServer;
    const SimOptions& FOptions;
    const SocketApi::TSocket FFd;
    const SocketApi::TWake& FWake;
    const std::uint64_t FId;
    const bool FFaulty;  // the faults apply to this connection
    std::uint32_t FTransientLeft;
};

SimServer::SimServer(const SimOptions& options, SimJournals& journals)
    : FOptions(options), FJournals(journals), FSets(journals.size()) {
    const std::string where = "Cannot listen on 127.0.0.1:" + std::to_string(options.Port);
    // The sockets library lives as long as the server, in the client's counted way.
    if (const int code = SocketLibrary::Startup(SocketsVersion, FStartupData)) Fail(where, code);
    FStarted = true;
    FListen = SimFd(SocketApi::ListenLoopback(options.Port));
    if (!FListen.Valid()) Fail(where, SocketApi::LastError());
    FPort = SocketApi::LocalPort(FListen.Get());
    if (FPort == 0) Fail(where, SocketApi::LastError());
    if (const int code = FAcceptWake.Open()) Fail(where, code);
}

SimServer::~SimServer() {
    Stop();
    if (FStarted) SocketLibrary::Cleanup();
}

void SimServer::Start() { FAcceptThread = std::thread([this] { AcceptLoop(); }); }

void SimServer::Stop() noexcept {
    {
        std::lock_guard lock(FLock);
        if (FStopping) return;
        FStopping = true;
    }
    FStopped.notify_all();
    // The wake ends the blocked accept; the socket is closed after the join.
    if (FAcceptWake.IsOpen()) FAcceptWake.Set();
    if (FAcceptThread.joinable()) FAcceptThread.join();
    {
        std::lock_guard lock(FLock);
        for (Connection& connection : FConnections) {
            if (!connection.Fd.Valid()) continue;
            connection.Wake.Set();
            SocketApi::Interrupt(connection.Fd.Get());
        }
    }
    // No thread adds or removes list nodes any more: the accept thread has ended.
    for (Connection& connection : FConnections)
        if (connection.Thread.joinable()) connection.Thread.join();
    FConnections.clear();
    FListen.Reset();
}

void SimServer::AcceptLoop() {
    for (;;) {
        const SocketApi::TSocket fd = SocketApi::Accept(FListen.Get(), FAcceptWake);
        std::unique_lock lock(FLock);
        if (FStopping) {
            if (fd != SocketApi::NoSocket) SocketApi::Close(fd);
            return;
        }
        if (fd == SocketApi::NoSocket) {
            // A failed accept (connection aborted, descriptors used up) ends
            // nothing; a short pause keeps a lasting one from spinning.
            FStopped.wait_for(lock, std::chrono::milliseconds(50), [this] { return FStopping; });
            continue;
        }
        ReapFinished();
        SocketApi::SetNoDelay(fd);
        // Closed by its SimFd whatever happens below: here, or with its connection.
        SimFd accepted(fd);
        const std::uint64_t id = FNextId++;
        try {
            Connection& connection = FConnections.emplace_back();
            connection.Id = id;
            connection.Fd = std::move(accepted);
            if (const int code = connection.Wake.Open()) Fail("cannot make a wake", code);
            if (const int code = SocketApi::Tie(fd, connection.Wake)) Fail("cannot tie the socket to its wake", code);
            connection.Thread = std::thread([this, &connection] { Serve(connection); });
        } catch (const std::exception& error) {
            // No thread (RLIMIT_NPROC, memory) or no wake: this one connection is
            // refused, the others are served on.
            if (!FConnections.empty() && FConnections.back().Id == id && !FConnections.back().Thread.joinable())
                FConnections.pop_back();
            if (FOptions.Log)
                WriteMessage(2, "connection " + std::to_string(id) + ": refused, no thread to serve it: " + error.what() + "\n");
        }
    }
}

void SimServer::ReapFinished() {
    for (auto it = FConnections.begin(); it != FConnections.end();) {
        if (!it->Finished) {
            ++it;
            continue;
        }
        // Finished is set as the thread's last step, so this join is at once.
        it->Thread.join();
        it = FConnections.erase(it);
    }
}

void SimServer::Serve(Connection& connection) {
    try {
        ClientLoop(*this, connection).Run();
    } catch (const std::exception& error) {
        WriteMessage(2, "connection " + std::to_string(connection.Id) + ": " + error.what() + "\n");
    }
    // The SETs go before the socket: SimSetTable may look at a holder's socket
    // while it holds one, so it must still be open then.
    for (SimSetTable& sets : FSets) sets.ReleaseAll(connection.Id);
    std::lock_guard lock(FLock);
    connection.Fd.Reset();
    connection.Wake.Close();
    connection.Finished = true;
}

bool SimServer::Delay(std::uint32_t ms) {
    if (ms == 0) return true;  // no lock on the fast path
    std::unique_lock lock(FLock);
    FStopped.wait_for(lock, std::chrono::milliseconds(ms), [this] { return FStopping; });
    return !FStopping;
}
