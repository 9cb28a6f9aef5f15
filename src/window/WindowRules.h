#pragma once
// The window's rules that hold whatever toolkit draws it: the default title,
// the text of the failure box, the question before a clear, the captions of the
// progress dialog, the program's --help and what a handler does with a
// failure. Every front end calls these instead of making its own. No state;
// any thread.

#include <exception>
#include <string>
#include <string_view>

// The default title made from an executable's file name: the name up to its
// first '.', every letter after the first in lower case (Latin and Cyrillic
// letters; others stay as they are).
std::u16string DefaultTitle(std::u16string_view fileName);

// The text of the failure box for a message in the system's 8-bit code page: a
// period is appended when the message is not empty and ends in a character whose
// code is above '.'. Line breaks stay CR LF.
std::string FailureBoxText(std::string_view message);

// Asked before a clear, with Yes and No, No being the default; No sends nothing.
inline constexpr std::string_view ClearQuestion = "Clear the EKL of ECR 1?";

// The captions of the progress dialog for each button's job.
inline constexpr std::string_view ReadCaption = "Read EKL from ECR 1";
inline constexpr std::string_view ClearCaption = "Clear EKL - ECR 1";

// readekl's --help: companion is the sentence that names the command-line
// tool, exitOne what exit status 1 means; the endpoint is the protocol's
// default.
std::string ReadeklHelp(std::string_view companion, std::string_view exitOne);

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
