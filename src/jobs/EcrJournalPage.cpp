#include "jobs/EcrJournalPage.h"

#include <charconv>
#include <cstring>
#include <string>

#include "platform/Exception.h"

namespace EcrJournalPage {

void TooManyLines(std::int32_t index, std::size_t lines) {
    throw Exception("EKL page " + std::to_string(index) + " holds " + std::to_string(lines) + " lines, more than the " +
                    std::to_string(EcrJournal::LinesPerReply) + " a reply can hold");
}

bool BeginsWithMarker(const ShortString& data) { return EcrJournal::IsEndMarker(GetField(data, 1).view()); }

std::string_view StatusText(std::int32_t index, char (&buffer)[32]) noexcept {
    static constexpr std::string_view Prefix = "Read EKL Line ";
    std::memcpy(buffer, Prefix.data(), Prefix.size());
    const char* end = std::to_chars(buffer + Prefix.size(), buffer + sizeof buffer, index).ptr;
    return std::string_view(buffer, static_cast<std::size_t>(end - buffer));
}

}  // namespace EcrJournalPage
