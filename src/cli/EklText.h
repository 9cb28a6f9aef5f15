#pragma once
// The text that ekl read writes: the journal's lines as UTF-8 with "\n" after each,
// or the bytes unchanged with "\r\n" (the memo's text form). Pure: any thread.

#include <string>

#include "platform/StringList.h"

// Each line converted from CP1251 to UTF-8 (by iconv's table), followed by "\n". A byte that
// CP1251 leaves undefined becomes U+FFFD, so one bad byte never loses a journal.
std::string EklUtf8Text(const TStringList& lines);
