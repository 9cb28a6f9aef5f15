#pragma once
// Blocks on a connected socket: the length-byte framing of the stream, one length
// byte L and then L bytes, moved whole. These are the only loops over send and
// recv, so interrupted and partial transfers are handled here alone. The socket
// belongs to the caller, who keeps it open meanwhile; TBlockSockClient and the
// simulator's connections both transfer through here. Any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/Exception.h"
#include "platform/SocketApi.h"
#include "text/ShortString.h"

// A block in its wire form: the length byte and up to 255 bytes.
using TBlock = ShortString;

// The failure of any socket step; its message names the step.
class EBlockSockException : public Exception {
public:
    using Exception::Exception;
};

// The code in decimal, "\r\n", and the system's text for it (English where the
// system has it, else its own language), in CP1251 like every other message of a
// job; empty when the system has none.
std::string SocketErrorText(std::uint32_t code);
// A system's text (UTF-8) as a job's message carries it: CP1251, a character
// CP1251 lacks as '?'.
std::string SocketMessageText(std::string_view systemText);
// Throws EBlockSockException: the step's text followed by SocketErrorText(code).
[[noreturn]] void FailSocketStep(const char* step, int code);

// wake: the one fd is tied to (SocketApi::Tie), whose Set ends the transfer; or
// nullptr for a socket in blocking mode.
// Sends every byte. Failures: "Socket - send error: " and the code, or
// "Socket - Graceful close!" when the peer takes nothing more.
void SendBytes(SocketApi::TSocket fd, const void* data, std::size_t size, const SocketApi::TWake* wake = nullptr);
void SendBlockOn(SocketApi::TSocket fd, const TBlock& block, const SocketApi::TWake* wake = nullptr);
// Receives one block into buffer and returns its length; the length is set only
// once the whole body is in, so a failed receive never leaves a buffer that claims
// bytes it does not hold. Failures: "Socket receive error: " (the length byte) or
// "Socket - receive error: " (the body) and the code, or "Socket - Graceful
// close!" when the peer closed.
std::uint8_t ReceiveBlockOn(SocketApi::TSocket fd, TBlock& buffer, const SocketApi::TWake* wake = nullptr);

// What a client has received of the stream and not yet taken: room for one whole
// block. Owned by the thread that receives on the socket.
struct TReceiveBuffer {
    std::uint8_t Bytes[256];
    std::uint16_t Head = 0;  // the first byte not yet taken
    std::uint16_t Tail = 0;  // one past the last byte received
    void Clear() noexcept { Head = Tail = 0; }
};

// The same for a client that waits for the reply to its request: one receive per
// block where its bytes are there. A receive asks for no more than one whole block
// can be (256 bytes, the most a reply may hold), and once the length byte is in,
// for no more than the rest of that block; bytes past a block stay in pending for
// the next call, so the stream is taken exactly as by the call above. The wait
// first spins a bounded while (SocketApi::ReceiveSoon). Same failures.
std::uint8_t ReceiveBlockOn(SocketApi::TSocket fd, TBlock& buffer, TReceiveBuffer& pending,
                            const SocketApi::TWake* wake = nullptr);
