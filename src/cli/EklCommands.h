#pragma once
// The two commands of ekl. Each runs one job on the main thread and returns the
// exit status (EklExitStatus.h); what went wrong is already on stderr then. They
// throw EEklOutput when the output cannot be written. Main thread only.

#include <string_view>

#include "cli/EklOptions.h"

int RunEklRead(const TEklOptions& options);
int RunEklClear(const TEklOptions& options);

// "ekl: " and the message on stderr, its CR LF line breaks turned into newlines.
void EklReport(std::string_view message);
