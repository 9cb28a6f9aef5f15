#include "cli/EklProgress.h"

#include <condition_variable>
#include <cstdio>
#include <mutex>

#include "platform/Files.h"
#include "platform/StandardStreams.h"
#include "platform/StopRequest.h"

namespace {

// Enough for a terminal: a status text is short, and the refresh is bounded so
// that a fast read is not slowed by writes to the terminal.
constexpr std::chrono::milliseconds RefreshEvery{100};
// The rate counts the lines of about this long a past.
constexpr std::chrono::seconds RateWindow{1};

// How long the end of the line waits for a blocked write before the messages
// that follow go on without it.
constexpr std::chrono::milliseconds ClearWait{500};

void Write(std::string_view text) {
    // Progress is a courtesy, never a failure; a stop is seen by the wait for the job.
    try {
        WriteAll(2, text, "standard error");
    } catch (const EFileError&) {
    }
}

}  // namespace

// The slot between the main thread, which puts the newest line, and the
// writer's thread, which writes it; guarded by Lock.
struct TEklProgress::TLineWriter {
    std::mutex Lock;
    std::condition_variable Changed;
    std::string Pending;
    bool HasPending = false;
    bool Writing = false;
    bool Stopping = false;

    void Serve() {
        std::unique_lock lock(Lock);
        for (;;) {
            Changed.wait(lock, [&] { return HasPending || Stopping; });
            if (!HasPending) return;
            const std::string line = std::move(Pending);
            HasPending = false;
            Writing = true;
            lock.unlock();
            Write(line);
            lock.lock();
            Writing = false;
            Changed.notify_all();
        }
    }
    // Whether everything put was written within bound.
    bool WaitWritten(std::chrono::milliseconds bound) {
        std::unique_lock lock(Lock);
        return Changed.wait_for(lock, bound, [&] { return !HasPending && !Writing; });
    }
};

TEklProgress::TEklProgress(bool wanted) : FOn(wanted && IsConsole(2)), FStart(Clock::now()) {
    FSamples.fill(Sample{FStart, 0});
    if (!FOn) return;
    FWriter = std::make_shared<TLineWriter>();
    // Shielded: a stop request belongs to the main thread's waits.
    StopRequest::StartShielded([&] { FWriterThread = std::thread([writer = FWriter] { writer->Serve(); }); });
}

TEklProgress::~TEklProgress() {
    Clear();
    if (!FWriter) return;
    const bool idle = FWriter->WaitWritten(std::chrono::milliseconds(0));
    {
        std::lock_guard lock(FWriter->Lock);
        FWriter->Stopping = true;
    }
    FWriter->Changed.notify_all();
    // A write still blocked must not hold the end of the program.
    if (idle) FWriterThread.join();
    else FWriterThread.detach();
}

void TEklProgress::Put(std::string line) {
    {
        std::lock_guard lock(FWriter->Lock);
        FWriter->Pending = std::move(line);
        FWriter->HasPending = true;
    }
    FWriter->Changed.notify_all();
}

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
    if (size > 0) Put(std::string(line, static_cast<std::size_t>(size) < sizeof line ? size : sizeof line - 1));
    FShown = true;
}

void TEklProgress::Clear() {
    if (!FShown) return;
    Put("\r\x1b[K");
    FShown = false;
    // What follows (a message, the end) comes after the line is gone, unless a
    // write is blocked: then it goes on without it.
    FWriter->WaitWritten(ClearWait);
}
