#pragma once
// Reads the EKL of the job's register page by page on its open command channel into a list
// of lines, as the read job keeps them: up to four fields a reply, a missing field
// as an empty line, until a field beginning with "00" or error code 13.
//
// It remembers how far the journal was read for certain, so that the end can be
// asked for again: ReadToEnd from NextFirmPage reads the page on which the
// journal ended once more, checks that every line read before comes back
// unchanged, and reads on if the journal grew. A page with missing fields is
// never certain: a sale may fill them at any moment, so neither they nor any
// line after them counts as read for certain, and the next look starts on that
// page again. Unchanged tells whether that look found everything as before.
//
// With confirmEnd (the archive), a code 13 is taken as the end only once the
// next page answers code 13 or the end marker too: a server that answers 13 in
// the middle of the journal would otherwise have the rest cleared unread.
//
// Owns nothing: the channel and the list belong to the job. Worker thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ShortString.h"
#include "platform/StringList.h"
#include "protocol/EcrClasses.h"

class TEcrJournalReader {
public:
    // More lines than any register holds (and than ecr-server-sim --generate makes):
    // a server that never ends its journal fails the read at this many lines with
    // "EKL longer than N lines", so memory stays bounded.
    static constexpr std::size_t DefaultMaxLines = EcrServer::MaxJournalLines;

    TEcrJournalReader(TEcrCommands& commands, TStringList& lines, std::size_t maxLines = DefaultMaxLines,
                      bool confirmEnd = false)
        : FCommands(commands), FLines(lines), FMaxLines(maxLines), FConfirmEnd(confirmEnd) {}

    // Reads the pages from index on until the journal ends. Before each request it
    // calls status("Read EKL Line " and the index), after each one stopped();
    // returns false as soon as stopped() is true. Lines at or past the first
    // uncertain one are dropped first and read again; a line read for certain
    // before that does not come back the same raises an Exception, and so does a
    // journal longer than the limit.
    template <class Status, class Stopped>
    bool ReadToEnd(std::int32_t index, Status&& status, Stopped&& stopped) {
        KeepUncertain();
        for (;; ++index) {
            status(StatusText(index));
            const bool end = ReadPage(index);
            if (stopped()) return false;
            if (end) return true;
        }
    }

    // The page that holds the first line not read for certain: the page on which
    // the journal ended, or the one before it when that one had missing fields.
    std::int32_t NextFirmPage() const noexcept;
    // The lines read for certain so far.
    std::size_t FirmLines() const noexcept { return FFirm; }
    // After a ReadToEnd: every line past the certain ones came back as the look
    // before read it, missing fields missing at the same places, and the journal
    // ended at the same place. Then the whole journal is known.
    bool Unchanged() const;

private:
    // One data request; true when its reply ended the journal.
    bool ReadPage(std::int32_t index);
    std::string_view StatusText(std::int32_t index);
    // Line number position (from 0) is field text of this page.
    void Take(std::size_t position, const ShortString& text, bool sent);
    [[noreturn]] static void Changed(std::size_t position);
    // Sets the uncertain lines aside for Unchanged and drops them from the list.
    void KeepUncertain();
    // After code 13 for index: whether the next page confirms the end.
    bool EndConfirmed(std::int32_t index);

    TEcrCommands& FCommands;
    TStringList& FLines;
    const std::size_t FMaxLines;
    const bool FConfirmEnd;
    std::size_t FFirm = 0;
    std::size_t FFirmBefore = 0;  // FFirm when this look began
    // This look has met a missing field: nothing after it is certain.
    bool FUncertain = false;
    // Positions of the missing fields of this look and of the one before, and the
    // uncertain lines of the one before (from FFirm on).
    std::vector<std::size_t> FMissing, FMissingBefore;
    std::vector<std::string> FUncertainBefore;
    ShortString FData;
    char FStatus[32] = "Read EKL Line ";
};
