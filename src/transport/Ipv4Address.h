#pragma once
// IPv4 addresses written as text: the one parser of them, for the block socket
// client and for ekl's --host. No name lookup. Pure functions: any thread.

#include <cstdint>
#include <optional>
#include <string_view>

enum class TIpv4Text {
    // What the socket client has always taken, as the C library's inet_addr does:
    // one to four parts separated by '.', each decimal, octal with a leading 0 or
    // hexadecimal with 0x; the last part fills the bytes that are left, so "127.1"
    // is 127.0.0.1. The text may go on after a white-space character or a NUL.
    Classic,
    // Exactly four decimal numbers from 0 to 255, without leading zeros, separated
    // by '.' and with nothing before or after them: "127.0.0.1".
    Dotted,
};

// 255.255.255.255, which the socket client refuses: no peer has it.
inline constexpr std::uint32_t Ipv4Broadcast = 0xffffffffu;

// The address written in text, in network byte order, or nullopt when text is not
// an address in that form.
std::optional<std::uint32_t> ParseIpv4Address(std::string_view text, TIpv4Text form) noexcept;
