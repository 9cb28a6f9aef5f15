#pragma once
// The progress line on a terminal's stderr: the job's latest status text, the lines
// read so far and the rate, rewritten in place and cleared at the end. Off when
// stderr is not a terminal, with --quiet, and with --trace (whose lines it would
// overwrite). Main thread only: it is fed from the job's OnStatus and refreshed by
// the wait for the job, so a stalled job shows its current status and a rate that
// falls to 0.
//
// The line is written by a thread of its own (TLineWriter): a console whose
// text is being selected (Windows' QuickEdit) or a terminal stopped by Ctrl-S
// blocks every write to it, and the main thread must go on serving the job,
// its timeout and a stop meanwhile. Only the newest line waits to be written.

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

class TEklProgress {
public:
    explicit TEklProgress(bool wanted);
    // Clears the line if one was shown.
    ~TEklProgress();
    TEklProgress(const TEklProgress&) = delete;
    TEklProgress& operator=(const TEklProgress&) = delete;

    // Takes the job's current status; lines < 0: the job reads no lines (clear),
    // show the status only. Shows it unless the line was rewritten a moment ago.
    void Show(std::string_view status, long lines);
    // Rewrites the line with the last status when it is due: between statuses too.
    void Refresh();
    void Clear();
    // Whether a line is shown at all; when not, nothing needs the job's statuses.
    bool On() const noexcept { return FOn; }

private:
    using Clock = std::chrono::steady_clock;
    struct Sample {
        Clock::time_point Time;
        long Lines = 0;
    };

    struct TLineWriter;

    void Draw(Clock::time_point now);
    void Put(std::string line);
    // Lines a second over the last second or so (0 when none arrived in it).
    double Rate(Clock::time_point now) const;

    bool FOn;
    bool FShown = false;
    bool FHasStatus = false;
    std::string FStatus;
    long FLines = -1;
    Clock::time_point FStart, FLast;
    // The line count at the last draws (one per refresh), oldest first from FNext.
    std::array<Sample, 16> FSamples{};
    std::size_t FNext = 0;
    // Shared with the writer's thread, which may outlive this object while a
    // write is blocked (the process then ends without it).
    std::shared_ptr<TLineWriter> FWriter;
    std::thread FWriterThread;  // joined, or left behind blocked in a write
};
