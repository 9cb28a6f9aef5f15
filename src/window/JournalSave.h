#pragma once
// The window's Save: the lines of a read written to a file exactly as
// `ekl read -o` writes them (UTF-8, or with --raw the CP1251 bytes and CR LF),
// through the same durable replace (platform/Files: a temporary file beside
// it, flushed, read back, renamed over it, the folder flushed) and the same
// lock against an ekl writing the same file. Main thread.

#include <string>
#include <string_view>

#include "jobs/JournalFileText.h"
#include "text/StringList.h"

// Writes lines to path: a regular file is replaced (or made), anything else
// (a FIFO, a device) is refused, since a wait for its reader would freeze the
// window. utf8LineEnd: the line end of the UTF-8 text ("\n" as ekl writes it,
// "\r\n" on Windows); CP1251 always ends its lines with CR LF. Throws
// EFileError or EFileBusy (platform/Files.h) with the system's message; a
// failure leaves an earlier file as it was.
void SaveJournal(const std::string& path, const TStringList& lines, TJournalEncoding encoding,
                 std::string_view utf8LineEnd);
