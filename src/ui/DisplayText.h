#pragma once
// Text of the system (8-bit, in the register's code page CP1251) as Qt shows it.
// Any thread.

#include <QString>

#include <string_view>

// bytes decoded from CP1251 in one pass; the byte CP1251 leaves undefined shows
// as U+FFFD.
QString DisplayText(std::string_view bytes);
