#pragma once
// One reply to the journal's data request taken apart by the protocol's rules,
// with no socket and no storage, so that every reader of the journal shares
// them: the data (the reply less the two fields the channel drops) holds up to
// four ';'-terminated lines; a line that begins with "00" ends the journal, and
// neither it nor what follows it is a line; lines after the last ';' are
// missing and count as empty; code 13 instead of a reply ends the journal too.
// Pure; nothing allocated but a failure's message. Any thread.

#include <cstdint>
#include <string_view>

#include "protocol/EcrSrvConstants.h"
#include "protocol/Tools.h"
#include "text/ShortString.h"

namespace EcrJournalPage {

enum class TEnd { None, Marker, Code13 };

// Throws Exception "EKL page N holds K lines, more than the 4 a reply can hold".
[[noreturn]] void TooManyLines(std::int32_t index, std::size_t lines);

// Calls line(i, text, sent) for the lines of page index's data, i from 0, sent
// false for a missing one, up to the end marker; returns whether the marker
// ended the journal on this page. Throws for a reply with more than four lines.
template <class Line>
TEnd Parse(std::int32_t index, const ShortString& data, Line&& line) {
    // A field is the text before a ';': those after the last one are missing.
    std::size_t sent = 0;
    for (const char c : data.view()) sent += c == ';';
    if (sent > EcrJournal::LinesPerReply) TooManyLines(index, sent);
    for (std::uint8_t i = 0; i < EcrJournal::LinesPerReply; ++i) {
        const ShortString field = GetField(data, static_cast<std::uint8_t>(i + 1));
        if (EcrJournal::IsEndMarker(field.view())) return TEnd::Marker;
        line(i, field.view(), i < sent);
    }
    return TEnd::None;
}

// Whether page data begins with the end marker: the page before held the last line.
bool BeginsWithMarker(const ShortString& data);

// "Read EKL Line " and index, the status before each data request, written
// into buffer.
std::string_view StatusText(std::int32_t index, char (&buffer)[32]) noexcept;

}  // namespace EcrJournalPage
