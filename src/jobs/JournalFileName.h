#pragma once
// The name a journal's file gets from its register and a moment, for every
// program that names one itself (ekl --output-dir, the window's suggestion in
// Save and Archive): "ekl-ecr1-2027-01-03-020000.txt", and for the n-th of one
// second, n of 2 or more, "ekl-ecr1-2027-01-03-020000-2.txt". Pure; any thread.

#include <cstdint>
#include <string>

#include "platform/LocalTime.h"

std::string DatedJournalFileName(std::uint8_t ecr, const TLocalTime& time, unsigned n = 1);
