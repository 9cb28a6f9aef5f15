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

bool TEcrJournalReader::EndConfirmed(std::int32_t index) {
    try {
        FCommands.ReadData(EcrJournal::DataCode, index + 1, FData, ShortString::Capacity);
    } catch (const EEcrCommand& e) {
        return e.ErrorCode == EcrError::EcrReports;
    }
    return EcrJournal::IsEndMarker(GetField(FData, 1).view());
}

bool TEcrJournalReader::ReadPage(std::int32_t index) {
    const std::size_t first = FirstPosition(index);
    try {
        FCommands.ReadData(EcrJournal::DataCode, index, FData, ShortString::Capacity);
    } catch (const EEcrCommand& e) {
        // The server says there is nothing after the last line.
        if (e.ErrorCode != EcrError::EcrReports) throw;
        if (first < FFirm) Changed(first);
        if (FConfirmEnd && !EndConfirmed(index))
            throw Exception("EKL page " + std::to_string(index) + " answered code 13 (no more lines) but page " +
                            std::to_string(index + 1) + " did not: the EKL did not end there");
        return true;
    }
    // A field is the text before a ';': those after the last one are missing.
    const auto sent = static_cast<std::size_t>(std::count(FData.view().begin(), FData.view().end(), ';'));
    for (std::uint8_t i = 1; i <= EcrJournal::LinesPerReply; ++i) {
        const ShortString field = GetField(FData, i);
        const std::size_t position = first + i - 1;
        if (EcrJournal::IsEndMarker(field.view())) {
            if (position < FFirm) Changed(position);
            return true;
        }
        Take(position, field, i <= sent);
    }
    return false;
}
