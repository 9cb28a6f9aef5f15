#pragma once
// Where a program's report of a run goes besides stderr, which no one reads
// under a scheduler: on Linux the system journal reads stderr itself (systemd's
// journald, which takes a syslog priority at the start of each line); on
// Windows the Application event log gets one entry per run. One implementation
// file per system. Any thread.

#include <string_view>

// Linux: JOURNAL_STREAM names stderr's device and inode ("dev:inode"), as
// journald sets it for a service's stderr. Windows: never.
bool StderrIsJournal();

// The event identifiers of the Windows message table (packaging/windows/
// ekl-events.mc), whose text is the report itself.
namespace SystemLogEvent {
constexpr unsigned Succeeded = 1;
constexpr unsigned Failed = 2;
}  // namespace SystemLogEvent

// Windows: reports text to the Application event log under the source "ekl"
// (which the installer registers), an information entry for success and an
// error entry otherwise; false when the system refused it. Linux: nothing to
// do (journald has the lines from stderr), true. Never throws.
bool ReportToSystemLog(bool success, std::string_view text) noexcept;
