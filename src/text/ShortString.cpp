#include "text/ShortString.h"

#include <algorithm>
#include <cstring>

void ShortString::Assign(std::string_view text) noexcept {
    const std::size_t n = std::min(text.size(), Capacity);
    if (n) std::memmove(FBuf + 1, text.data(), n);
    FBuf[0] = static_cast<std::uint8_t>(n);
}

std::size_t ShortString::Append(std::string_view text) noexcept {
    const std::size_t n = std::min(text.size(), Capacity - size());
    if (n) std::memmove(FBuf + 1 + size(), text.data(), n);
    FBuf[0] = static_cast<std::uint8_t>(size() + n);
    return n;
}

void ShortString::PushBack(std::uint8_t byte) noexcept {
    if (size() < Capacity) {
        FBuf[1 + size()] = byte;
        ++FBuf[0];
    }
}

void ShortString::Resize(std::size_t length) noexcept {
    FBuf[0] = static_cast<std::uint8_t>(std::min(length, Capacity));
}
