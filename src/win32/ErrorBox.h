#pragma once
// The default display of a failure: the title is the executable's name by the
// title rule of window/WindowTexts, the text a message in CP1251 decoded with
// the period rule. The box is the system's (MessageBoxW), modal to the main
// form. Main thread only.

#include <exception>
#include <string>
#include <string_view>

// The title of this process's message boxes.
std::u16string ApplicationTitle();
// The text of the failure box for message: the period rule, then decoded; CR LF
// breaks stay, which the system's box shows as line breaks.
std::u16string ExceptionBoxText(std::string_view message);
// A modal box with the error icon and OK.
void ShowException(const std::exception& e);
