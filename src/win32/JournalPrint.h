#pragma once
// Print… in the Win32 window: the pages of window/PrintPages drawn with GDI on
// a printer's device context (StartDocW, StartPage, TextOutW, EndPage,
// EndDoc), in a monospaced font of 10 points within half-inch margins, each
// page with its header. Main thread only.

#include <windows.h>

#include <cstddef>
#include <string>

#include "text/StringList.h"

// Prints lines under title, dated now, as one document on dc, whose page
// GetDeviceCaps measures. Returns the number of pages printed. Throws
// Exception naming the call that failed (the job is then ended, by GDI or by
// AbortDoc), or when the page is too small for a row.
std::size_t PrintJournal(HDC dc, const TStringList& lines, const std::u16string& title);
