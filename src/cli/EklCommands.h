#pragma once
// The commands of ekl. Each runs one job on the main thread and returns the
// exit status (EklExitStatus.h); what went wrong is already on stderr then. They
// throw EEklOutput when the output cannot be written. Main thread only.

#include <string_view>

#include "cli/EklOptions.h"

int RunEklRead(const TEklOptions& options);
int RunEklClear(const TEklOptions& options);
int RunEklArchive(const TEklOptions& options);  // in EklArchive.cpp

// Writes question to stderr and reads one line from stdin: true for y or yes.
bool EklConfirm(std::string_view question);

// The runner of the other commands, for ekl archive: points the job at the server,
// runs it and reports anything but success; returns the exit status.
class TEcrArchiveEKLThread;
class TEklArchiveOutput;
class TEklProgress;
template <class Job>
class TEklJob;
int RunEklArchiveJob(TEklJob<TEcrArchiveEKLThread>& job, const TEklOptions& options, TEklProgress& progress,
                     TEklArchiveOutput& output);

// "ekl: " and the message on stderr, its CR LF line breaks turned into newlines.
void EklReport(std::string_view message);
