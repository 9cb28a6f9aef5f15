#pragma once
// The pace of the progress dialog's status line: a person sees no more than the
// display's frames, and setting and painting every status would cost more than
// the request it announces. So a status is painted at most once a frame; one
// that comes sooner waits here, and the next status after the frame paints it,
// or the front end's timer when the job goes quiet, or the close of the dialog.
// A toolkit's own deferred update cannot do this: during a full-speed read the
// next status always comes before it.
//
// Owns the waiting text. The dialog's thread (main) only.

#include <chrono>
#include <string>
#include <string_view>

class TStatusPace {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds Frame{16};  // about 60 paints a second

    // Takes the newest status. Returns zero when it is to be painted now (call
    // Paint), else how long it waits; the front end's timer calls Paint then if
    // Pending() still holds. Keeps the text's capacity: no allocation per status.
    std::chrono::milliseconds Take(std::string_view text, Clock::time_point now);
    // The status to paint, which is then no longer waiting; the next frame starts
    // at now.
    const std::string& Paint(Clock::time_point now);
    // How long a status taken now would wait: zero once the frame has come.
    std::chrono::milliseconds Due(Clock::time_point now) const;
    bool Pending() const noexcept { return FPending; }

private:
    std::string FStatus;
    bool FPending = false;
    Clock::time_point FNextPaint{};
};
