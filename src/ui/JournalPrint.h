#pragma once
// Print… in the Qt window: the pages of window/PrintPages painted on a
// QPrinter (a printer, or a PDF file) in a monospaced font, each with its
// header. Main thread only.

#include <QPrinter>

#include <cstddef>
#include <string>

#include "text/StringList.h"

// Prints lines under title, dated now, on printer; honours the print dialog's
// page range. Returns the number of pages printed. Throws Exception when the
// printer cannot be started or its page is too small for a row.
std::size_t PrintJournal(QPrinter& printer, const TStringList& lines, const std::u16string& title);
