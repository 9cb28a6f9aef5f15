#pragma once
// The text that ekl read writes: the journal's lines as UTF-8 with the system's
// line end after each (platform/LineEnd: LF on Linux, CR LF on Windows), or the
// bytes unchanged with "\r\n" (the memo's text form); and messages made one line
// for stderr. Every writer of the export text takes it from here. Any thread: pure
// functions.

#include <string>
#include <string_view>

#include "text/StringList.h"

// Each line converted from CP1251 to UTF-8 (by the table of platform/CodePage, which
// the system's converter fills), followed by SystemLineEnd. The byte that CP1251 leaves
// undefined becomes U+0098, so every byte converts back.
// EklRawText: each line's bytes unchanged, followed by CR LF. Both are made of
// the list's last use: lines leaves empty, freed as it goes, so that the lines
// and their text are never both whole in memory.
std::string EklUtf8Text(TStringList&& lines);
std::string EklRawText(TStringList&& lines);

// A message with its CR LF line breaks joined, for one line on a terminal or in a
// log: a break becomes ": ", or a single space where the text before it already
// ends with ':' or is a number whose text follows ("code: 5 Syntax error in
// command", "111 Connection refused"). Spaces before a break are dropped; the
// words are kept as they are.
std::string EklOneLine(std::string_view message);
