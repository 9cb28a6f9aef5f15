#include "transport/BlockTransfer.h"

#include <cstring>

#include "platform/CodePage.h"

std::string SocketMessageText(std::string_view systemText) { return Utf8ToCp1251(systemText); }

std::string SocketErrorText(std::uint32_t code) {
    return std::to_string(code) + "\r\n" + SocketMessageText(SocketApi::ErrorText(code));
}

void FailSocketStep(const char* step, int code) {
    throw EBlockSockException(std::string(step) + SocketErrorText(static_cast<std::uint32_t>(code)));
}

void SendBytes(SocketApi::TSocket fd, const void* data, std::size_t size, const SocketApi::TWake* wake) {
    const auto* position = static_cast<const std::uint8_t*>(data);
    while (size > 0) {
        const long sent = SocketApi::Send(fd, position, size, wake);
        if (sent < 0) FailSocketStep("Socket - send error: ", SocketApi::LastError());
        if (sent == 0) throw EBlockSockException("Socket - Graceful close!");
        position += sent;
        size -= static_cast<std::size_t>(sent);
    }
}

void SendBlockOn(SocketApi::TSocket fd, const TBlock& block, const SocketApi::TWake* wake) {
    SendBytes(fd, block.Raw(), block.size() + 1, wake);
}

std::uint8_t ReceiveBlockOn(SocketApi::TSocket fd, TBlock& buffer, const SocketApi::TWake* wake) {
    std::uint8_t length;
    const long got = SocketApi::Receive(fd, &length, 1, wake);
    if (got == 0) throw EBlockSockException("Socket - Graceful close!");
    if (got < 0) FailSocketStep("Socket receive error: ", SocketApi::LastError());
    std::uint8_t* body = buffer.Raw() + 1;
    std::size_t received = 0;
    while (received < length) {
        const long more = SocketApi::Receive(fd, body + received, length - received, wake);
        if (more == 0) throw EBlockSockException("Socket - Graceful close!");
        if (more < 0) FailSocketStep("Socket - receive error: ", SocketApi::LastError());
        received += static_cast<std::size_t>(more);
    }
    buffer.Resize(length);
    return length;
}

std::uint8_t ReceiveBlockOn(SocketApi::TSocket fd, TBlock& buffer, TReceiveBuffer& pending,
                            const SocketApi::TWake* wake) {
    std::uint8_t* const bytes = pending.Bytes;
    if (pending.Head == pending.Tail) {
        pending.Clear();
        const long got = SocketApi::ReceiveSoon(fd, bytes, sizeof pending.Bytes, wake);
        if (got == 0) throw EBlockSockException("Socket - Graceful close!");
        if (got < 0) FailSocketStep("Socket receive error: ", SocketApi::LastError());
        pending.Tail = static_cast<std::uint16_t>(got);
    }
    const std::uint8_t length = bytes[pending.Head];
    const std::size_t whole = 1u + length;
    if (pending.Head + whole > sizeof pending.Bytes) {
        // The block's rest would not fit behind it: move what is held to the front.
        pending.Tail = static_cast<std::uint16_t>(pending.Tail - pending.Head);
        std::memmove(bytes, bytes + pending.Head, pending.Tail);
        pending.Head = 0;
    }
    while (pending.Tail - pending.Head < static_cast<long>(whole)) {
        const std::size_t missing = whole - static_cast<std::size_t>(pending.Tail - pending.Head);
        const long more = SocketApi::ReceiveSoon(fd, bytes + pending.Tail, missing, wake);
        if (more == 0) throw EBlockSockException("Socket - Graceful close!");
        if (more < 0) FailSocketStep("Socket - receive error: ", SocketApi::LastError());
        pending.Tail = static_cast<std::uint16_t>(pending.Tail + more);
    }
    std::memcpy(buffer.Raw() + 1, bytes + pending.Head + 1, length);
    buffer.Resize(length);
    pending.Head = static_cast<std::uint16_t>(pending.Head + whole);
    return length;
}
