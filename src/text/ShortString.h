#pragma once
// An 8-bit text of at most 255 bytes held in its wire form: byte 0 is the length,
// bytes 1..255 the text. Blocks and payloads both live in one of these, so the
// request/reply path never touches the heap. Plain value type: no thread rules.

#include <cstddef>
#include <cstdint>
#include <string_view>

class ShortString {
public:
    static constexpr std::size_t Capacity = 255;

    ShortString() noexcept { FBuf[0] = 0; }
    // Takes at most the first 255 bytes of text; the rest is dropped.
    ShortString(std::string_view text) noexcept { Assign(text); }

    std::size_t size() const noexcept { return FBuf[0]; }
    bool empty() const noexcept { return FBuf[0] == 0; }
    const char* data() const noexcept { return reinterpret_cast<const char*>(FBuf + 1); }
    std::string_view view() const noexcept { return {data(), size()}; }

    // The wire form: the length byte and then the bytes, size() + 1 in all.
    const std::uint8_t* Raw() const noexcept { return FBuf; }
    std::uint8_t* Raw() noexcept { return FBuf; }

    // Byte k, counted from 1 as on the wire.
    std::uint8_t operator[](std::size_t k) const noexcept { return FBuf[k]; }

    void Assign(std::string_view text) noexcept;
    // Appends what still fits; returns the number of bytes appended.
    std::size_t Append(std::string_view text) noexcept;
    void PushBack(std::uint8_t byte) noexcept;
    void Resize(std::size_t length) noexcept;
    void Clear() noexcept { FBuf[0] = 0; }

    friend bool operator==(const ShortString& a, const ShortString& b) noexcept {
        return a.view() == b.view();
    }

private:
    std::uint8_t FBuf[Capacity + 1];
};
