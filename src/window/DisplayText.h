#pragma once
// Text of the system (8-bit, in the register's code page CP1251) as a window
// shows it: UTF-16, decoded by the table of platform/CodePage in one pass; the
// byte CP1251 leaves undefined is U+0098, as in Windows' table. Every front end decodes through
// here and only puts the result into its own string type. No state; any thread.

#include <cstddef>
#include <string>
#include <string_view>

#include "text/StringList.h"

// Writes bytes decoded to out, which has room for bytes.size() units; returns
// the end of what it wrote.
char16_t* WriteDisplayText(std::string_view bytes, char16_t* out);
// bytes decoded, for the wide (UTF-16) calls of a window system.
std::u16string WideDisplayText(std::string_view bytes);
// UTF-8 text (file names, the file system's messages) as UTF-16; a byte that
// begins no valid sequence shows as U+FFFD.
std::u16string WideUtf8Text(std::string_view utf8);

// How a journal's lines are joined into the text of a text area: each line is
// followed by Line, except every GroupSize-th, which is followed by Group (a
// front end whose text area builds one block per paragraph uses it to group
// lines). GroupSize 0 means no groups.
struct TLineBreaks {
    std::u16string_view Line;
    std::size_t GroupSize = 0;
    std::u16string_view Group = {};
};

// How a CR or LF byte inside a line shows, never as a break: an arrow the
// carriage or the paper would take (the control pictures U+240D and U+240A are
// in none of the fonts the windows use; Liberation Mono, Courier New and
// DejaVu Sans Mono all draw these two).
inline constexpr char16_t CrMark = u'\u2190';  // LEFTWARDS ARROW
inline constexpr char16_t LfMark = u'\u2193';  // DOWNWARDS ARROW

// Lines first to first + count - 1 of a list (fewer at its end): a part of the
// text a front end puts into its text area piece by piece. Breaks are counted
// from the list's first line, so the parts joined give the whole text.
struct TLineRange {
    std::size_t First = 0;
    std::size_t Count = static_cast<std::size_t>(-1);
};

// The length of the text that WriteJournalText writes for lines.
std::size_t JournalTextSize(const TStringList& lines, const TLineBreaks& breaks, TLineRange range = {});
// Writes every line decoded, with its break, to out, which has room for
// JournalTextSize(lines, breaks) units; returns the end. A CR or LF byte inside
// a line shows as CrMark or LfMark, never as a break.
char16_t* WriteJournalText(const TStringList& lines, const TLineBreaks& breaks, char16_t* out, TLineRange range = {});
std::u16string JournalText(const TStringList& lines, const TLineBreaks& breaks);
// Appends one line decoded, with lineBreak, to text, as WriteJournalText
// writes a line.
void AppendJournalLine(std::string_view line, std::u16string_view lineBreak, std::u16string& text);
