#pragma once
// Windows' rules for the names a program hands to its file calls and for the
// text it hands to the console: pure functions, built on every system so their
// tests run on Linux too; FilesWindows.cpp applies them. Any thread; no state.

#include <cstddef>
#include <string>
#include <string_view>

// What the last part of a path names to Windows: a file, the null device, the
// console's screen, or another device that takes a name from every folder
// (AUX, PRN, COM1..COM9, LPT1..LPT9, CONIN$, and NUL or CON with an extension or
// trailing dots and spaces), which an output must refuse: a write there goes to
// a port or nowhere and leaves no file. Any case; the folders before the last
// part do not matter. A path that starts with \\.\ or \\?\ names exactly what
// it says and counts as a file.
enum class TWindowsName { File, Null, Console, Device };
TWindowsName WindowsNameKind(std::string_view path);

// A full path (as GetFullPathNameW makes it, UTF-8) in the form that lifts
// MAX_PATH: "\\?\" before a drive path, "\\?\UNC\" for "\\server\share"; a path
// that already starts with \\?\ or \\.\ (or any other form) unchanged.
std::string ExtendedLengthPath(std::string_view fullPath);

// The most UTF-16 units one WriteConsoleW call takes: the console of Windows 7
// fails a call whose text exceeds its 64 KB heap.
constexpr std::size_t ConsoleChunkUnits = 8192;
// How many of the size units at text the next WriteConsoleW call takes: at most
// ConsoleChunkUnits, and never half of a surrogate pair (unless the pair's first
// half is all there is to write).
std::size_t ConsoleChunkSize(const char16_t* text, std::size_t size);
