#pragma once
// The system's description of an error code, as UTF-8 text for a message: on
// Linux strerror_r's text of an errno value, on Windows FormatMessageW's text of
// a system or Windows Sockets code, in English where the system has it and in
// its own language otherwise. Without the line end the system may put after it,
// and empty when the system has no text for the code. Any thread.

#include <cstdint>
#include <string>

std::string SystemErrorText(std::uint32_t code);
