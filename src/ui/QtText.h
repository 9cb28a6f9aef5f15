#pragma once
// Text of the system as Qt shows it: the decoding of window/DisplayText, written
// straight into a QString. Any thread.

#include <QString>

#include <string_view>

#include "window/DisplayText.h"

// bytes decoded from CP1251 in one pass; the byte CP1251 leaves undefined
// is U+0098.
QString DisplayText(std::string_view bytes);
// The journal text of lines joined with breaks (window/DisplayText).
QString DisplayText(const TStringList& lines, const TLineBreaks& breaks, TLineRange range = {});
