#pragma once
// Where a program's report of a run goes besides stderr: whether stderr is the
// system journal (systemd's journald, which then reads a syslog priority at the
// start of each line). One implementation file per system. Any thread.

// Linux: JOURNAL_STREAM names stderr's device and inode ("dev:inode"), as
// journald sets it for a service's stderr. Windows: never.
bool StderrIsJournal();
