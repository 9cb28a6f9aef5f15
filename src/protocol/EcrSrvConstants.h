#pragma once
// The ECR Server's error codes and their texts. Any thread.

#include <cstdint>
#include <string>

namespace EcrError {
constexpr std::uint8_t Ok = 0;
constexpr std::uint8_t SetTaken = 2;
constexpr std::uint8_t SetNotYours = 4;
constexpr std::uint8_t Syntax = 5;
constexpr std::uint8_t CommTimeout = 10;
constexpr std::uint8_t EcrReports = 13;
constexpr std::uint8_t UnknownCommand = 14;
constexpr std::uint8_t BadLine = 17;
constexpr std::uint8_t WrongEcr = 20;
constexpr std::uint8_t InvalidByte = 21;
}  // namespace EcrError

// Whether the server wants the identical request sent again.
constexpr bool IsTransientEcrError(std::uint8_t code) {
    return code == EcrError::CommTimeout || code == EcrError::BadLine || code == EcrError::InvalidByte;
}

// The text for code; codes without a text of their own get
// "Unknown error\r\ncode:" and the code.
std::string EcrErrorText(std::uint8_t code);
