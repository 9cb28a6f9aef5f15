#pragma once
// What readekl does with its command line and its surroundings before Qt is
// started: --help and --version answer without a window, and a missing display
// is reported in one line instead of Qt's abort. Main thread, before the
// QApplication exists.

#include <cstdio>
#include <optional>

#include "window/WindowRules.h"

// The exit status when the program ends here (after writing to out or err),
// or nullopt when the window may start, with the arguments in parsed. Qt's own
// options (-platform and the like) pass through; any other unknown one ends it
// with the usage line and status 2.
std::optional<int> StartUp(int argc, char** argv, std::FILE* out, std::FILE* err,
                           TReadeklArguments* parsed = nullptr);
