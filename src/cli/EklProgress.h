#pragma once
// The progress line on a terminal's stderr: the job's latest status text, the lines
// read so far and the rate, rewritten in place and cleared at the end. Off when
// stderr is not a terminal, with --quiet, and with --trace (whose lines it would
// overwrite). Main thread only (it is fed from the job's OnStatus).

#include <chrono>
#include <cstddef>
#include <string_view>

class TEklProgress {
public:
    explicit TEklProgress(bool wanted);
    // Clears the line if one was shown.
    ~TEklProgress();
    TEklProgress(const TEklProgress&) = delete;
    TEklProgress& operator=(const TEklProgress&) = delete;

    // lines < 0: the job reads no lines (clear), show the status only.
    void Show(std::string_view status, long lines);
    void Clear();
    // Whether a line is shown at all; when not, nothing needs the job's statuses.
    bool On() const noexcept { return FOn; }

private:
    bool FOn;
    bool FShown = false;
    std::chrono::steady_clock::time_point FStart, FLast;
};
