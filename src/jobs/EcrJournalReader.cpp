#include "jobs/EcrJournalReader.h"

#include <algorithm>
#include <string>

#include "platform/Exception.h"
#include "protocol/EcrSrvConstants.h"

namespace {

std::size_t FirstPosition(std::int32_t index) {
    return static_cast<std::size_t>(index - 1) * EcrJournal::LinesPerReply;
}

}  // namespace

std::int32_t TEcrJournalReader::NextFirmPage() const noexcept {
    return static_cast<std::int32_t>(FFirm / EcrJournal::LinesPerReply) + 1;
}

std::string_view TEcrJournalReader::StatusText(std::int32_t index) { return EcrJournalPage::StatusText(index, FStatus); }

bool TEcrJournalReader::Request(TEcrCommands& commands, std::int32_t index, ShortString& data) {
    try {
        commands.ReadData(EcrJournal::DataCode, index, data, ShortString::Capacity);
        return true;
    } catch (const EEcrCommand& e) {
        // The server says there is nothing after the last line.
        if (e.ErrorCode != EcrError::EcrReports) throw;
        return false;
    }
}

void TEcrJournalReader::TooLong(std::size_t maxLines) {
    throw Exception("EKL longer than " + std::to_string(maxLines) + " lines");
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

void TEcrJournalReader::Take(std::size_t position, std::string_view text, bool sent) {
    if (position < FFirm) {
        if (!sent || FLines[position] != text) Changed(position);
        return;
    }
    if (FLines.Count() >= FMaxLines) TooLong(FMaxLines);
    FLines.Add(text);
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
    if (!Request(FCommands, index, FData)) return TBeyond::Confirms;
    if (!EcrJournalPage::BeginsWithMarker(FData)) return TBeyond::Lines;
    return end == TEnd::Marker ? TBeyond::Confirms : TBeyond::Contradicts;
}

TEcrJournalReader::TEnd TEcrJournalReader::ReadPage(std::int32_t index) {
    const std::size_t first = FirstPosition(index);
    if (!Request(FCommands, index, FData)) {
        if (first < FFirm) Changed(first);
        FEnd = TEnd::Code13;
        FEndPage = index;
        return FEnd;
    }
    std::uint8_t taken = 0;
    const TEnd end = EcrJournalPage::Parse(index, FData, [&](std::uint8_t i, std::string_view line, bool sent) {
        Take(first + i, line, sent);
        taken = static_cast<std::uint8_t>(i + 1);
    });
    if (end == TEnd::None) return end;
    // The marker stands where line `taken` of this page would.
    if (first + taken < FFirm) Changed(first + taken);
    FEnd = end;
    FEndPage = index;
    return end;
}
