#pragma once
// The texts of the window that hold whatever toolkit draws it: the default
// title, the main window's title, the text of the failure box, the question
// before a clear, the captions and the first status of the progress dialog.
// Every front end calls these instead of making its own. No state; any thread.

#include <cstdint>
#include <string>
#include <string_view>

// c in lower case when it is a Latin or Cyrillic capital (Ё among them);
// anything else as it is.
char16_t LowerCase(char16_t c) noexcept;

// The default title made from an executable's file name: the name up to its
// first '.', every letter after the first in lower case (Latin and Cyrillic
// letters; others stay as they are).
std::u16string DefaultTitle(std::u16string_view fileName);

// The text of the failure box for a message in CP1251 (or UTF-16): a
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
std::string SaveCaption(std::uint8_t ecr);
std::string ClearCaption(std::uint8_t ecr);

// The progress dialog's status from the job's start until the job reports its
// first (the connection and the SET are pending); "\x85" is the ellipsis of
// CP1251.
inline constexpr std::string_view ConnectingStatus = "Connecting to the ECR Server\x85";
