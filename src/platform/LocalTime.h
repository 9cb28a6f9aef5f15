#pragma once
// The local date and time of a moment, as the system's time zone has it, with
// its offset from UTC: for names made from the time of a run, and for the run
// log. One implementation file per system. Any thread.

#include <chrono>
#include <string>

struct TLocalTime {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0, Second = 0;
    int UtcOffsetMinutes = 0;  // local time less UTC
};

TLocalTime LocalTimeOf(std::chrono::system_clock::time_point moment);

// "2027-01-03T02:00:00+01:00" (ISO 8601, to the second).
std::string IsoLocalTime(const TLocalTime& time);
