#include "cli/EklProgress.h"

#include <unistd.h>

#include <cstdio>

#include "cli/EklOutputFile.h"

namespace {

// Enough for a terminal: a status text is short, and the refresh is bounded so
// that a fast read is not slowed by writes to the terminal.
constexpr std::chrono::milliseconds Refresh{100};

void Put(const char* text, std::size_t size) {
    try {
        WriteAll(STDERR_FILENO, std::string_view(text, size), "standard error");
    } catch (const EEklOutput&) {
        // Progress is a courtesy, never a failure.
    }
}

}  // namespace

TEklProgress::TEklProgress(bool wanted)
    : FOn(wanted && ::isatty(STDERR_FILENO)), FStart(std::chrono::steady_clock::now()) {}

TEklProgress::~TEklProgress() { Clear(); }

void TEklProgress::Show(std::string_view status, long lines) {
    if (!FOn) return;
    const auto now = std::chrono::steady_clock::now();
    if (FShown && now - FLast < Refresh) return;
    FLast = now;
    char line[200];
    int size;
    const int statusSize = static_cast<int>(status.size() > 80 ? 80 : status.size());
    if (lines < 0) {
        size = std::snprintf(line, sizeof line, "\r%.*s\x1b[K", statusSize, status.data());
    } else {
        const double seconds = std::chrono::duration<double>(now - FStart).count();
        const double rate = seconds > 0 ? lines / seconds : 0;
        size = std::snprintf(line, sizeof line, "\r%.*s  %ld lines  %.0f lines/s\x1b[K", statusSize,
                             status.data(), lines, rate);
    }
    if (size > 0) Put(line, static_cast<std::size_t>(size) < sizeof line ? size : sizeof line - 1);
    FShown = true;
}

void TEklProgress::Clear() {
    if (!FShown) return;
    Put("\r\x1b[K", 4);
    FShown = false;
}
