#pragma once
// The names that ekl gives its files with --output-dir DIR: one new name per
// run, made from the ECR and the local date and time of the run, taken by
// creating the file (platform/NewFiles), so that no two runs, however close,
// ever write into the same file. Main thread only.

#include <cstdint>
#include <string>

#include "platform/LocalTime.h"

// Creates the first of the names jobs/JournalFileName gives that is free in folder as an empty file and
// returns its path (folder, "/", the name). Throws EEklOutput when folder
// cannot take a file, or all of MaxDatedNames are taken.
constexpr unsigned MaxDatedNames = 1000;
std::string EklClaimDatedFile(const std::string& folder, std::uint8_t ecr, const TLocalTime& time);
