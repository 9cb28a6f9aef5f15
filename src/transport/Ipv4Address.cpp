#include "transport/Ipv4Address.h"

#include <cstring>

namespace {

constexpr std::uint64_t Max32 = 0xffffffffu;

bool IsDigit(char c, unsigned base) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0') < base;
    return base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'));
}

unsigned DigitValue(char c) {
    if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
    return static_cast<unsigned>((c | 0x20) - 'a') + 10;
}

// The address of four bytes in the order they travel.
std::uint32_t FromBytes(const std::uint8_t (&bytes)[4]) {
    std::uint32_t address;
    std::memcpy(&address, bytes, sizeof address);
    return address;
}

// One part of the classic form from text[at] on, as strtoul with base 0 reads it;
// false when it is not a number or exceeds 32 bits. at ends after the part.
bool ClassicPart(std::string_view text, std::size_t& at, std::uint64_t& value) {
    if (at >= text.size() || !IsDigit(text[at], 10)) return false;
    unsigned base = 10;
    if (text[at] == '0') {
        base = 8;
        // "0x" is hexadecimal only with a digit after it; otherwise the part is 0.
        if (at + 2 < text.size() && (text[at + 1] | 0x20) == 'x' && IsDigit(text[at + 2], 16)) {
            base = 16;
            at += 2;
        }
    }
    value = 0;
    for (; at < text.size() && IsDigit(text[at], base); ++at) {
        value = value * base + DigitValue(text[at]);
        if (value > Max32) return false;
    }
    return true;
}

std::optional<std::uint32_t> ParseClassic(std::string_view text) {
    std::uint8_t bytes[4] = {};
    std::size_t parts = 0;  // parts before the last one
    std::size_t at = 0;
    std::uint64_t value = 0;
    for (;;) {
        if (!ClassicPart(text, at, value)) return std::nullopt;
        if (at >= text.size() || text[at] != '.') break;
        if (parts == 3 || value > 0xff) return std::nullopt;
        bytes[parts++] = static_cast<std::uint8_t>(value);
        ++at;
    }
    if (at < text.size()) {
        const char c = text[at];
        if (c != '\0' && c != ' ' && (c < '\t' || c > '\r')) return std::nullopt;
    }
    // The last part fills the bytes that are left.
    if (value > (Max32 >> (8 * parts))) return std::nullopt;
    for (std::size_t i = 4; i-- > parts;) {
        bytes[i] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
    return FromBytes(bytes);
}

std::optional<std::uint32_t> ParseDotted(std::string_view text) {
    std::uint8_t bytes[4] = {};
    std::size_t at = 0;
    for (std::size_t part = 0; part < 4; ++part) {
        if (part > 0) {
            if (at >= text.size() || text[at] != '.') return std::nullopt;
            ++at;
        }
        const std::size_t start = at;
        unsigned value = 0;
        for (; at < text.size() && IsDigit(text[at], 10); ++at) {
            if (at > start && text[start] == '0') return std::nullopt;  // a leading zero
            value = value * 10 + DigitValue(text[at]);
            if (value > 255) return std::nullopt;
        }
        if (at == start) return std::nullopt;
        bytes[part] = static_cast<std::uint8_t>(value);
    }
    if (at != text.size()) return std::nullopt;
    return FromBytes(bytes);
}

}  // namespace

std::optional<std::uint32_t> ParseIpv4Address(std::string_view text, TIpv4Text form) noexcept {
    return form == TIpv4Text::Classic ? ParseClassic(text) : ParseDotted(text);
}
