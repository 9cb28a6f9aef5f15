#pragma once
// The two commands of ekl. Each runs one job on the main thread and returns the
// exit status (EklExitStatus.h); what went wrong is already on stderr then. They
// throw EEklOutput when the output cannot be written, EEklCancelled when a stop
// signal ends a wait outside the job (the clear question, a reader of the output).
// A job's failure is one line naming the endpoint when the connection failed,
// with the server's bytes written visibly (VisibleText.h). Main thread only.

#include <string_view>

#include "cli/EklOptions.h"

int RunEklRead(const TEklOptions& options);
int RunEklClear(const TEklOptions& options);

// "ekl: " and the message as one line on stderr (EklOneLine).
void EklReport(std::string_view message);
