#pragma once
// UTF-8 to UTF-16 and back, for the wide (W) functions of the Windows API: file
// names, console text, system messages. Windows units only. Any thread.

#include <string>
#include <string_view>

// Bytes that are not UTF-8 become U+FFFD.
std::wstring WideFromUtf8(std::string_view utf8);
// An unpaired surrogate becomes U+FFFD.
std::string Utf8FromWide(std::wstring_view wide);
