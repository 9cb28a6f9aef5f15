#pragma once
// What the ECR Server and this system's clients agree on: the command codes, the
// journal's data requests, the SET and ECR every request names, where the server
// listens, and the server's error codes with their texts. The one home of these
// facts: the jobs, ekl, the window and the simulator all take them from here.
// Any thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Where the ECR Server listens: the window always connects here; ekl takes
// another address or port when told, the simulator another port.
namespace EcrServer {
inline constexpr std::string_view DefaultHost = "127.0.0.1";
inline constexpr std::uint16_t DefaultPort = 4999;
// The most lines of a journal: a client gives up on a longer one (a server that
// never ends it must not fill the memory), and the simulator holds no more.
inline constexpr std::size_t MaxJournalLines = 10'000'000;
}  // namespace EcrServer

// The header of a request: the SET this system takes, the command code, and the
// one ECR it works with.
namespace EcrCommand {
constexpr std::uint8_t SetNumber = 5;
constexpr std::uint8_t EcrNumber = 1;
// A register's number travels in one header byte; 0 names none.
constexpr std::uint8_t MaxEcrNumber = 255;

constexpr std::uint8_t CopReq = 1;  // take the SET for an ECR
constexpr std::uint8_t Data = 4;    // a data request
constexpr std::uint8_t Clear = 11;  // clear the EKL
}  // namespace EcrCommand

// A register as questions, captions and messages name it: "ECR 1".
inline std::string EcrName(std::uint8_t ecr) { return "ECR " + std::to_string(ecr); }

// The EKL as data requests read it: the payload "35;INDEX;" with INDEX from 1,
// a reply of those two fields and then up to four lines, each ended by ';'. A
// line that begins with "00" marks the end of the journal.
namespace EcrJournal {
constexpr std::int32_t DataCode = 35;
constexpr std::size_t LinesPerReply = 4;
inline constexpr std::string_view EndMarker = "00";

constexpr bool IsEndMarker(std::string_view line) { return line.starts_with(EndMarker); }
}  // namespace EcrJournal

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
