#include "window/StatusPace.h"

std::chrono::milliseconds TStatusPace::Take(std::string_view text, Clock::time_point now) {
    FStatus.assign(text);
    FPending = true;
    return Due(now);
}

std::chrono::milliseconds TStatusPace::Due(Clock::time_point now) const {
    if (now >= FNextPaint) return std::chrono::milliseconds::zero();
    return std::chrono::ceil<std::chrono::milliseconds>(FNextPaint - now);
}

const std::string& TStatusPace::Paint(Clock::time_point now) {
    FPending = false;
    FNextPaint = now + Frame;
    return FStatus;
}
