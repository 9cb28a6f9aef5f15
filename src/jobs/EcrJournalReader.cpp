#include "jobs/EcrJournalReader.h"

#include <algorithm>
#include <charconv>
#include <string>

#include "platform/Exception.h"
#include "protocol/EcrSrvConstants.h"
#include "protocol/Tools.h"

namespace {

constexpr std::size_t StatusPrefix = sizeof "Read EKL Line " - 1;

std::size_t FirstPosition(std::int32_t index) {
    return static_cast<std::size_t>(index - 1) * EcrJournal::LinesPerReply;
}

}  // namespace

std::int32_t TEcrJournalReader::NextFirmPage() const noexcept {
    return static_cast<std::int32_t>(FFirm / EcrJournal::LinesPerReply) + 1;
}

std::string_view TEcrJournalReader::StatusText(std::int32_t index) {
    const char* end = std::to_chars(FStatus + StatusPrefix, FStatus + sizeof FStatus, index).ptr;
    return std::string_view(FStatus, static_cast<std::size_t>(end - FStatus));
}

void TEcrJournalReader::Changed(std::size_t position) {
    throw Exception("EKL line " + std::to_string(position + 1) +
                    " did not come back unchanged when the end of the EKL was read again");
}

void TEcrJournalReader::KeepUncertain() {
    FUncertainBefore.clear();
    for (std::size_t i = std::min(FFirm, FLines.Count()); i < FLines.Count(); ++i) FUncertainBefore.emplace_back(FLines[i]);
    FLines.Truncate(FFirm);
    FFirmBefore = FFirm;
    FMissingBefore.swap(FMissing);
    FMissing.clear();
    FUncertain = false;
}

void TEcrJournalReader::Forget(std::int32_t index) {
    const std::size_t from = std::max(FFirm, FirstPosition(index));
    if (from < FLines.Count()) FLines.Truncate(from);
    FMissing.erase(std::remove_if(FMissing.begin(), FMissing.end(), [&](std::size_t p) { return p >= from; }),
                   FMissing.end());
    FUncertain = !FMissing.empty();
}

bool TEcrJournalReader::Unchanged() const {
    if (FFirm != FFirmBefore || FMissing != FMissingBefore || FLines.Count() - FFirm != FUncertainBefore.size())
        return false;
    for (std::size_t i = 0; i < FUncertainBefore.size(); ++i)
        if (FLines[FFirm + i] != FUncertainBefore[i]) return false;
    return true;
}

void TEcrJournalReader::Take(std::size_t position, const ShortString& text, bool sent) {
    if (position < FFirm) {
        if (!sent || FLines[position] != text.view()) Changed(position);
        return;
    }
    if (FLines.Count() >= FMaxLines)
        throw Exception("EKL longer than " + std::to_string(FMaxLines) + " lines");
    FLines.Add(text.view());
    if (!sent) {
        FUncertain = true;
        FMissing.push_back(position);
    } else if (!FUncertain) {
        FFirm = position + 1;
    }
}

void TEcrJournalReader::NotTheEnd(TEnd end, std::int32_t index) {
    const std::string next = std::to_string(index + 1);
    if (end == TEnd::Marker)
        throw Exception("EKL page " + std::to_string(index) + " ended with the end marker (a line beginning with \"00\") but page " +
                        next + " did not answer code 13 or the marker: the EKL did not end there");
    throw Exception("EKL page " + std::to_string(index) + " answered code 13 (no more lines) but page " + next +
                    " did not: the EKL did not end there");
}

std::int32_t TEcrJournalReader::SalePage() const {
    if (FEnd != TEnd::Code13 || FEndPage <= 1) return FEndPage;
    const std::size_t first = FirstPosition(FEndPage - 1);
    const bool missing = std::any_of(FMissing.begin(), FMissing.end(), [&](std::size_t p) { return p >= first; });
    return missing ? FEndPage - 1 : FEndPage;
}

TEcrJournalReader::TBeyond TEcrJournalReader::LookBeyond(std::int32_t index, TEnd end) {
    try {
        FCommands.ReadData(EcrJournal::DataCode, index, FData, ShortString::Capacity);
    } catch (const EEcrCommand& e) {
        if (e.ErrorCode != EcrError::EcrReports) throw;
        return TBeyond::Confirms;
    }
    if (!EcrJournal::IsEndMarker(GetField(FData, 1).view())) return TBeyond::Lines;
    return end == TEnd::Marker ? TBeyond::Confirms : TBeyond::Contradicts;
}

TEcrJournalReader::TEnd TEcrJournalReader::ReadPage(std::int32_t index) {
    const std::size_t first = FirstPosition(index);
    try {
        FCommands.ReadData(EcrJournal::DataCode, index, FData, ShortString::Capacity);
    } catch (const EEcrCommand& e) {
        // The server says there is nothing after the last line.
        if (e.ErrorCode != EcrError::EcrReports) throw;
        if (first < FFirm) Changed(first);
        FEnd = TEnd::Code13;
        FEndPage = index;
        return FEnd;
    }
    // A field is the text before a ';': those after the last one are missing.
    const auto sent = static_cast<std::size_t>(std::count(FData.view().begin(), FData.view().end(), ';'));
    if (sent > EcrJournal::LinesPerReply)
        throw Exception("EKL page " + std::to_string(index) + " holds " + std::to_string(sent) + " lines, more than the " +
                        std::to_string(EcrJournal::LinesPerReply) + " a reply can hold");
    for (std::uint8_t i = 1; i <= EcrJournal::LinesPerReply; ++i) {
        const ShortString field = GetField(FData, i);
        const std::size_t position = first + i - 1;
        if (EcrJournal::IsEndMarker(field.view())) {
            if (position < FFirm) Changed(position);
            FEnd = TEnd::Marker;
            FEndPage = index;
            return FEnd;
        }
        Take(position, field, i <= sent);
    }
    return TEnd::None;
}
