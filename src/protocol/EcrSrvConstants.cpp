#include "protocol/EcrSrvConstants.h"

#include <array>

namespace {

// The server's own wording, misspellings included: operators know these texts.
constexpr std::array<const char*, 23> ErrorTexts = {
    "No error",
    "Wrong mode",
    "SET is taken by other client",
    "ECR is busy (has pending command)",
    "SET is not yours",
    "Syntax error in command",
    "Answer from application come too late",
    "No requset",
    "Wrong SET password",
    "Overrun",
    "TimeOut - communication erorr",
    "TimeOut (TIMER)",
    "ECR in seans",
    "ECR reports \"Error\" in command",
    "Unknown command",
    "No ACK or NAK",
    "No BEG after NAK",
    "Bad line - communication erorr",
    "Buffer overflow",
    "Unknown SET",
    "Wrong ECR number",
    "Invalid byte - communication erorr",
    "Command to ECR is not executed",
};

}  // namespace

std::string EcrErrorText(std::uint8_t code) {
    if (code < ErrorTexts.size()) return ErrorTexts[code];
    return "Unknown error\r\ncode:" + std::to_string(code);
}
