#pragma once
// The window's rules that hold whatever toolkit draws it: the default title,
// the text of the failure box, the question before a clear, the captions of the
// progress dialog, the program's --help and what a handler does with a
// failure. Every front end calls these instead of making its own. No state;
// any thread.

#include <cstdint>
#include <exception>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Exception.h"
#include "protocol/EcrSrvConstants.h"

// c in lower case when it is a Latin or Cyrillic capital (Ё among them);
// anything else as it is.
char16_t LowerCase(char16_t c) noexcept;

// The default title made from an executable's file name: the name up to its
// first '.', every letter after the first in lower case (Latin and Cyrillic
// letters; others stay as they are).
std::u16string DefaultTitle(std::u16string_view fileName);

// The text of the failure box for a message in the system's 8-bit code page: a
// period is appended when the message is not empty and ends in a character whose
// code is above '.'. Line breaks stay CR LF.
std::string FailureBoxText(std::string_view message);
std::u16string FailureBoxText(std::u16string message);

// Asked before a clear of ecr, with Yes and No, No being the default; No sends
// nothing. When the text area does not hold the whole EKL (the last read was
// cancelled or failed) the question says so first.
std::string ClearQuestion(std::uint8_t ecr, bool wholeShown = true);

// Why the session's end waits while a job talks to ecr (Windows shows it).
std::string JobRunningReason(std::uint8_t ecr);

// The main window's title: "Read EKL — ECR 2", so that two windows are told apart.
std::u16string MainTitle(std::uint8_t ecr);

// The captions of the progress dialog for each button's job on ecr.
std::string ReadCaption(std::uint8_t ecr);
std::string ClearCaption(std::uint8_t ecr);

// The progress dialog's status from the job's start until the job reports its
// first (the connection and the SET are pending); "\x85" is the ellipsis of
// CP1251.
inline constexpr std::string_view ConnectingStatus = "Connecting to the ECR Server\x85";

// readekl's --help: companion is the sentence that names the command-line
// tool, exitOne what exit status 1 means; the endpoint is the protocol's
// default.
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

// Runs a handler of the toolkit (a signal, a window message) and shows any
// failure with show instead of letting it reach the toolkit's loop, which a C++
// exception must never cross.
template <class F, class Show>
void HandleExceptions(F&& handler, Show&& show) noexcept {
    try {
        handler();
    } catch (const std::exception& e) {
        show(e);
    }
}
