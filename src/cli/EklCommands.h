#pragma once
// The commands of ekl. Each runs one job on the main thread and returns the
// exit status (EklExitStatus.h); what went wrong is already on stderr then. They
// throw EEklOutput when the output cannot be written, EEklCancelled when a stop
// signal ends a wait outside the job (the clear question, a reader of the output).
// A job's failure is one line naming the endpoint when the connection failed,
// with the server's bytes written visibly (VisibleText.h). Main thread only.

#include <string>
#include <string_view>
#include <vector>

#include "cli/EklOptions.h"

int RunEklRead(const TEklOptions& options);
int RunEklClear(const TEklOptions& options);
int RunEklArchive(const TEklOptions& options);  // in EklArchive.cpp

// Writes question to stderr and reads one line from stdin: true for y or yes.
bool EklConfirm(std::string_view question);

// What every command runs its job with: points job at the server of options
// (and the trace at its socket), runs it, reports anything but success, and
// returns the exit status.
class TEcrInLineThread;
class TEklProgress;
int RunEklCommandJob(TEcrInLineThread& job, const TEklOptions& options, TEklProgress& progress);

// "ekl: " and the message as one line on stderr (EklOneLine); under journald
// (platform/SystemLog) with the priority of an error in front ("<3>").
void EklReport(std::string_view message);

// The last line of a run under journald, its priority info for success and
// error otherwise; nothing elsewhere, where the exit status says it.
void EklJournalSummary(std::string_view message, bool success);

// While one lives, the message of every EklReport is also kept in Messages,
// for the run log. One at a time; main thread only.
class TEklKeptReports {
public:
    TEklKeptReports();
    ~TEklKeptReports();
    TEklKeptReports(const TEklKeptReports&) = delete;
    TEklKeptReports& operator=(const TEklKeptReports&) = delete;
    std::vector<std::string> Messages;
};
