#pragma once
// The window's rules that hold whatever toolkit draws it: the default title,
// the text of the failure box and the question before a clear. Every front end
// calls these instead of making its own. No state; any thread.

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
