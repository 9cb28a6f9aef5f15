#pragma once
// Blocks and their ';'-terminated text fields. A block holds five header bytes
// (SET number, command code, a third byte, ECR number, error code) and then a
// payload of at most 250 bytes. Pure functions: any thread, no state, no heap, and
// none of them fails: every limit is met by cutting.

#include <cstddef>
#include <cstdint>

#include "transport/BlockSocket.h"

constexpr std::size_t BlockHeaderSize = 5;

TBlock MakeBlock(std::uint8_t setNumber, std::uint8_t command, std::uint8_t third,
                 std::uint8_t ecrNumber, std::uint8_t errorCode, const ShortString& payload) noexcept;

// The five header bytes of block and its payload, cut so that header and payload
// together take at most capacity bytes: capacity counts the five header bytes, so
// the payload holds at most capacity - 5 (none when capacity is 5 or less). A
// block shorter than the header leaves the missing header bytes 0.
void SplitBlock(const TBlock& block, std::uint8_t& setNumber, std::uint8_t& command,
                std::uint8_t& third, std::uint8_t& ecrNumber, std::uint8_t& errorCode,
                ShortString& payload, std::size_t capacity) noexcept;

// Appends the two fields that open a data request and its reply, "CODE;INDEX;"
// with both numbers in decimal, as far as they fit.
void AppendDataFields(ShortString& text, std::int64_t code, std::int64_t index) noexcept;

// Field n (from 1) of text, or empty when there is none; text is unchanged.
ShortString GetField(const ShortString& text, std::uint8_t n) noexcept;

// As GetField, and field n with its ';' is removed from text.
ShortString CutField(ShortString& text, std::uint8_t n) noexcept;
