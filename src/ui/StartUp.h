#pragma once
// What readekl does with its command line and its surroundings before Qt is
// started: --help and --version answer without a window, and a missing display
// is reported in one line instead of Qt's abort. Main thread, before the
// QApplication exists.

#include <cstdio>
#include <optional>

#include "window/ReadeklCommandLine.h"

// The exit status when the program ends here (after writing to out or err),
// or nullopt when the window may start, with the arguments in parsed. Qt's own
// options (-platform and the like) pass through; any other unknown one ends it
// with the usage line and status 2.
std::optional<int> StartUp(int argc, char** argv, std::FILE* out, std::FILE* err,
                           TReadeklArguments* parsed = nullptr);

// Lives around the QApplication's construction, where Qt starts its platform:
// Qt's messages meanwhile are held back, and when the platform cannot start (a
// DISPLAY with no X server behind it, a WAYLAND_DISPLAY without the plugin)
// its fatal message ends the program with readekl's one line on err and status
// 1 instead of Qt's abort and its advice. Once it ends, the messages it held go
// to the handler that was there before. One at a time; main thread.
class TPlatformStartGuard {
public:
    TPlatformStartGuard(std::FILE* err);
    ~TPlatformStartGuard();
    TPlatformStartGuard(const TPlatformStartGuard&) = delete;
    TPlatformStartGuard& operator=(const TPlatformStartGuard&) = delete;
};
