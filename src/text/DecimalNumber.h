#pragma once
// Whole numbers written in decimal, as command lines and request fields carry
// them: the one parser of them. Pure function: any thread.

#include <cstdint>
#include <optional>
#include <string_view>

// The number text writes when it is digits only (no sign, no space, nothing
// after them) and lies from low to high; nullopt otherwise.
std::optional<std::uint32_t> ParseDecimal(std::string_view text, std::uint32_t low, std::uint32_t high) noexcept;
