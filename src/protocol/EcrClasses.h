#pragma once
// The command channel of one job: the client side of the ECR Server protocol. It
// owns its socket client, takes SET 5 for an ECR with COP_REQ, and carries the data
// and clear requests, sending a request again while the server answers a transient
// code (10, 17, 21). The codes and numbers are those of EcrSrvConstants.h.
//
// Threads: created and destroyed on the main thread; Open, ReadData, ClearEKL and
// Close run on the job's worker. Cancel (and Close) may also be called from the
// main thread: Cancel ends a pending connect or a request blocked on the socket,
// which then fails, and every later Open fails too.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Exception.h"
#include "protocol/EcrSrvConstants.h"
#include "text/ShortString.h"
#include "transport/BlockSocket.h"

// A reply whose error code ends a command. Message: "ECR Server error code: ",
// the code, "\r\n" and the text.
class EEcrCommand : public Exception {
public:
    EEcrCommand(const std::string& text, std::uint8_t code);
    std::uint8_t ErrorCode;
};

class TEcrCommands {
public:
    TEcrCommands() = default;
    virtual ~TEcrCommands() = default;
    TEcrCommands(const TEcrCommands&) = delete;
    TEcrCommands& operator=(const TEcrCommands&) = delete;

    void Open(std::string_view host, std::uint16_t port, std::string_view openPayload,
              std::uint8_t ecrNumber);
    // The reply payload less its first two fields, cut to capacity.
    void ReadData(std::int32_t code, std::int32_t index, ShortString& data, std::size_t capacity);
    void ClearEKL();
    // Closes the connection if it is open; never fails.
    void Close() noexcept;
    // Any thread: closes the connection for good, even one still being made, so
    // that no request goes out after it; never fails.
    void Cancel() noexcept;

    TBlockSockClient Client;
    std::uint8_t EcrNumber = 0;  // worker only

private:
    void Transact(TBlock request, ShortString& reply, std::size_t capacity);
    // Receives one reply; one shorter than its header fails the exchange.
    void ReceiveReply(TBlock& buffer);
};
