#pragma once
// The phrases of ekl's --help that name what only this system has: its special
// files, its line ends, its stop requests, its scheduler. The rest of the help
// is the same on every system (cli/EklOptions.cpp). Each phrase is whole lines
// of at most 58 columns (the options' column), unless said otherwise, without a
// final line break. Constants, initialised before any code runs; any thread.

#include <string_view>

struct TSystemHelp {
    // What read does, beside its word.
    std::string_view ReadCommand;
    // -o FILE: how FILE is replaced, and which files are written directly.
    std::string_view OutputOption;
    // --raw.
    std::string_view RawOption;
    // What exit status 130 was cancelled by, after "cancelled by ".
    std::string_view StopRequests;
    // After "control bytes as \xNN. " on a line of 80 columns: what stops ekl at
    // any moment, and what a forced end leaves; lines of 80 columns, each with
    // its line break.
    std::string_view StopsAndLeftovers;
    // The nightly archive as this system schedules it, and a run by hand on the
    // same day; lines of 80 columns (the command itself may be longer), each with
    // its line break.
    std::string_view NightlyArchive;
};

extern const TSystemHelp SystemHelp;
