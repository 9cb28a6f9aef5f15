#pragma once
// UTF-8 read a character at a time, strictly: overlong forms, surrogates and
// code points past U+10FFFF are no text. No state; any thread.

#include <cstddef>
#include <optional>
#include <string_view>

// The code point of the UTF-8 sequence at text[at], moving at past it; none,
// at unmoved, where the bytes there are not UTF-8.
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& at) noexcept;

// Whether text is UTF-8 throughout.
bool IsUtf8(std::string_view text) noexcept;
