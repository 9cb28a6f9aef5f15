#pragma once
// What readekl.exe does with its command line before a window is made: --help
// and --version answer without a window, as the Qt program does. A Windows
// program has no console of its own, so the answer goes to the standard output
// it was given (a pipe or a file), else to the console of the program that
// started it, else into a message box; a refused command line is answered the
// same way on the standard error. Main thread, at the start of the program.

#include <optional>
#include <string>
#include <vector>

#include "window/ReadeklCommandLine.h"

// The exit status when the program ends here, or nullopt when the window may
// start, with the arguments in parsed. An unknown option ends it with the usage
// line and status 2.
std::optional<int> StartUp(const std::vector<std::string>& arguments, TReadeklArguments* parsed = nullptr);
