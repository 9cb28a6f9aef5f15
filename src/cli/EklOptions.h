#pragma once
// The command line of ekl: one command (read, clear or archive) and its options. Parsed
// once on the main thread before any job starts; read-only afterwards.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "cli/EklCommandWords.h"
#include "platform/Exception.h"
#include "protocol/EcrSrvConstants.h"

// A command line that cannot be run; main answers it with the usage line and exit
// status 2.
class EEklUsage : public Exception {
public:
    using Exception::Exception;
};

struct TEklOptions {
    TEklCommand Command = TEklCommand::None;
    std::string Host{EcrServer::DefaultHost};
    std::uint16_t Port = EcrServer::DefaultPort;
    std::uint8_t Ecr = EcrCommand::EcrNumber;  // the register every command works on
    std::uint32_t TimeoutSeconds = 0;  // 0: no limit
    bool Trace = false;
    bool Quiet = false;
    bool Help = false;
    bool Version = false;
    // read and archive
    std::string OutputFile;  // empty or EklStandardOutput: standard output (read only)
    std::string OutputDir;   // a new dated FILE in this folder instead of -o FILE
    bool Raw = false;
    std::uint32_t MaxLines = 0;  // 0: the read job's default (read)
    // clear and archive
    bool Yes = false;
    // archive
    bool Checksum = false;   // FILE.sha256 beside FILE
    std::string LogFile;     // empty: no run log
};

// The FILE of -o that means standard output, as in every tool; a file of that
// name is ./-.
inline constexpr std::string_view EklStandardOutput = "-";

// Throws EEklUsage with a message that names the offending argument.
TEklOptions ParseEklOptions(const std::vector<std::string>& arguments);

// The synopsis printed after a usage error, and the full --help text, both
// made from the one table of commands and options in EklOptions.cpp (the man
// page is made from --help).
const std::string& EklUsageLine();
const std::string& EklHelpText();
