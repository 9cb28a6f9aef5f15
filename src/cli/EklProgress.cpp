#include "cli/EklProgress.h"

#include <cstdio>

#include "platform/Files.h"
#include "platform/StandardStreams.h"

namespace {

// Enough for a terminal: a status text is short, and the refresh is bounded so
// that a fast read is not slowed by writes to the terminal.
constexpr std::chrono::milliseconds RefreshEvery{100};
// The rate counts the lines of about this long a past.
constexpr std::chrono::seconds RateWindow{1};

void Put(const char* text, std::size_t size) {
    // Progress is a courtesy, never a failure; a stop is seen by the wait for the job.
    try {
        WriteAll(2, std::string_view(text, size), "standard error");
    } catch (const EFileError&) {
    }
}

}  // namespace

TEklProgress::TEklProgress(bool wanted) : FOn(wanted && IsConsole(2)), FStart(Clock::now()) {
    FSamples.fill(Sample{FStart, 0});
}

TEklProgress::~TEklProgress() { Clear(); }

void TEklProgress::Show(std::string_view status, long lines) {
    if (!FOn) return;
    FStatus.assign(status);
    FLines = lines;
    FHasStatus = true;
    Refresh();
}

void TEklProgress::Refresh() {
    if (!FOn || !FHasStatus) return;
    const auto now = Clock::now();
    if (FShown && now - FLast < RefreshEvery) return;
    Draw(now);
}

double TEklProgress::Rate(Clock::time_point now) const {
    // The oldest sample within the window; when every one is older, the newest.
    const Sample* base = &FSamples[(FNext + FSamples.size() - 1) % FSamples.size()];
    for (std::size_t i = 0; i < FSamples.size(); ++i) {
        const Sample& sample = FSamples[(FNext + i) % FSamples.size()];
        if (now - sample.Time <= RateWindow) {
            base = &sample;
            break;
        }
    }
    const double seconds = std::chrono::duration<double>(now - base->Time).count();
    return seconds > 0 ? (FLines - base->Lines) / seconds : 0;
}

void TEklProgress::Draw(Clock::time_point now) {
    FLast = now;
    char line[200];
    int size;
    const int statusSize = static_cast<int>(FStatus.size() > 80 ? 80 : FStatus.size());
    if (FLines < 0) {
        size = std::snprintf(line, sizeof line, "\r%.*s\x1b[K", statusSize, FStatus.data());
    } else {
        size = std::snprintf(line, sizeof line, "\r%.*s  %ld lines  %.0f lines/s\x1b[K", statusSize,
                             FStatus.data(), FLines, Rate(now));
        FSamples[FNext] = Sample{now, FLines};
        FNext = (FNext + 1) % FSamples.size();
    }
    if (size > 0) Put(line, static_cast<std::size_t>(size) < sizeof line ? size : sizeof line - 1);
    FShown = true;
}

void TEklProgress::Clear() {
    if (!FShown) return;
    Put("\r\x1b[K", 4);
    FShown = false;
}
