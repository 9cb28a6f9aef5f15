#include "jobs/EcrLineSink.h"

void TEcrListSink::Add(std::string_view line) { FLines.Add(line); }
