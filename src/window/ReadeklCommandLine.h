#pragma once
// readekl's command line, whatever toolkit draws the window: its --help, its
// parse and its refusals. No state; any thread.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exception.h"
#include "protocol/EcrSrvConstants.h"

// readekl's --help: companion is the sentence that names the command-line
// tool, exitOne what exit status 1 means; the endpoint is the protocol's
// default, the window's shortcuts those of window/WindowCommands. UTF-8.
std::string ReadeklHelp(std::string_view companion, std::string_view exitOne);

// readekl's command line, once parsed.
struct TReadeklArguments {
    bool Help = false, Version = false;
    std::uint8_t Ecr = EcrCommand::EcrNumber;  // the register the window works on
    std::string File;  // an export to open at the start (Open export…), empty for none
};

// A command line readekl refuses: answered with the message, the usage line
// and exit status 2.
class EReadeklUsage : public Exception {
public:
    using Exception::Exception;
};

// An option of the toolkit that draws the window (Qt's -platform and the
// like), which readekl leaves to it.
struct TToolkitOption {
    std::string_view Name;
    bool TakesValue;
};

// Parses the arguments (without the program's name); toolkit's options pass
// through; one argument that is no option (or any after "--") is the FILE to
// open. Raises EReadeklUsage for anything else it does not know.
TReadeklArguments ParseReadeklArguments(const std::vector<std::string>& arguments,
                                        std::span<const TToolkitOption> toolkit = {});
inline constexpr std::string_view ReadeklUsageLine = "usage: readekl [--ecr N] [FILE] [--help | --version]\n";
