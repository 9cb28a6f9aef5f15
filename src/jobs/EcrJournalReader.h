#pragma once
// Reads the EKL of the job's register page by page on a job's open command
// channel, by the page rules of EcrJournalPage (up to four lines a reply, a
// missing one as an empty line, until a line beginning with "00" or error code
// 13), in one of two ways:
//
// ReadOnce hands every line to a sink (a list, a count, a file, a hash) in one
// pass: the read job and any command that reads the journal once.
//
// An object is the archive's reader: it keeps the lines in a list and how far
// the journal was read for certain, so that the end can be looked at again
// (LookAgain). A page with missing fields is never certain: a sale may fill
// them at any moment, so neither they nor any line after them counts as read
// for certain, and the next look reads that page again. An end counts only
// once the next page agrees: after code 13 it must answer code 13 too (the end
// marker there would say the page before was full), after the end marker code
// 13 or the marker. A server that ends the journal in its middle would
// otherwise have the rest cleared unread.
//
// Owns nothing: the channel, the sink and the list belong to the job. Worker
// thread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "jobs/EcrJournalPage.h"
#include "jobs/EcrLineSink.h"
#include "protocol/EcrClasses.h"
#include "text/ShortString.h"
#include "text/StringList.h"

class TEcrJournalReader {
public:
    // More lines than any register holds (and than ecr-server-sim --generate makes):
    // a server that never ends its journal fails the read at this many lines with
    // "EKL longer than N lines", so memory stays bounded.
    static constexpr std::size_t DefaultMaxLines = EcrServer::MaxJournalLines;

    // Reads the journal once from its first page to its end into sink. Before
    // each request it calls status("Read EKL Line " and the index), after each
    // one stopped(); returns false as soon as stopped() is true. A journal
    // longer than maxLines, or a reply with more lines than a page holds, raises
    // an Exception.
    template <class Status, class Stopped>
    static bool ReadOnce(TEcrCommands& commands, TEcrLineSink& sink, std::size_t maxLines, Status&& status,
                         Stopped&& stopped) {
        ShortString data;
        char text[32];
        std::size_t count = 0;
        for (std::int32_t index = 1;; ++index) {
            status(EcrJournalPage::StatusText(index, text));
            TEnd end = TEnd::Code13;
            if (Request(commands, index, data))
                end = EcrJournalPage::Parse(index, data, [&](std::uint8_t, std::string_view line, bool) {
                    if (count == maxLines) TooLong(maxLines);
                    ++count;
                    sink.Add(line);
                });
            if (stopped()) return false;
            if (end != TEnd::None) return true;
        }
    }

    TEcrJournalReader(TEcrCommands& commands, TStringList& lines, std::size_t maxLines = DefaultMaxLines)
        : FCommands(commands), FLines(lines), FMaxLines(maxLines) {}

    // Reads the journal from its first page until it ends, and confirms the end.
    // status and stopped as for ReadOnce. A journal longer than the limit, a
    // reply with more lines than a page holds or an end that the next page
    // contradicts raises an Exception.
    template <class Status, class Stopped>
    bool ReadToEnd(Status&& status, Stopped&& stopped) {
        KeepUncertain();
        return ReadFrom(1, status, stopped);
    }

    // After a ReadToEnd, or a LookAgain that returned false: looks at the end
    // once more, the page where a new sale would appear last, so that no request
    // but the clear comes after it: first the pages past the end (which must
    // still end it), then every page from the first uncertain one on. True when
    // all of it is as the look before found it: the whole journal is known.
    // Otherwise it has read on to the new end (a sale) and returns false, and
    // the caller looks again. Every line read for certain must come back
    // unchanged, or it raises; false too when stopped() is true.
    template <class Status, class Stopped>
    bool LookAgain(Status&& status, Stopped&& stopped) {
        const TEnd kind = FEnd;
        const std::int32_t endPage = FEndPage;
        const std::int32_t sale = SalePage();
        KeepUncertain();
        bool beyond = false;  // a page past the end brought lines
        for (std::int32_t page = sale + 1; page <= endPage + 1; ++page) {
            status(StatusText(page));
            const TBeyond answer = LookBeyond(page, kind);
            if (stopped()) return false;
            if (answer == TBeyond::Contradicts) NotTheEnd(kind, page - 1);
            if (answer == TBeyond::Lines) {
                beyond = true;
                break;
            }
        }
        for (std::int32_t page = NextFirmPage(); page <= sale; ++page) {
            status(StatusText(page));
            const TEnd end = ReadPage(page);
            if (stopped()) return false;
            if (end == TEnd::None) continue;
            if (page < sale) {  // it ends sooner than before: lines have gone
                EndConfirmed(page, status, stopped);
                return false;
            }
            if (beyond) NotTheEnd(end, page);
            return Unchanged();
        }
        // The sale page brought lines and no end: still the end when code 13
        // came after it (the pages past it said so again) and nothing changed.
        if (kind == TEnd::Code13 && sale < endPage && !beyond && Unchanged()) return true;
        ReadFrom(sale + 1, status, stopped);
        return false;
    }

private:
    using TEnd = EcrJournalPage::TEnd;
    // What a page past an end answered: that end again, lines, or an end that
    // contradicts it (the marker after code 13).
    enum class TBeyond { Confirms, Lines, Contradicts };

    template <class Status, class Stopped>
    bool ReadFrom(std::int32_t index, Status&& status, Stopped&& stopped) {
        for (;; ++index) {
            status(StatusText(index));
            const TEnd end = ReadPage(index);
            if (stopped()) return false;
            if (end != TEnd::None) return EndConfirmed(index, status, stopped);
        }
    }
    // Asks for the page after the end at index: false when
    // stopped. Lines there are a sale made since, when the end page has them
    // too (then it reads on), or an end in the middle of the journal, which
    // raises, as does an end that contradicts this one.
    template <class Status, class Stopped>
    bool EndConfirmed(std::int32_t index, Status&& status, Stopped&& stopped) {
        status(StatusText(index + 1));
        const TEnd end = FEnd;
        const TBeyond answer = LookBeyond(index + 1, end);
        if (stopped()) return false;
        if (answer == TBeyond::Confirms) return true;
        if (answer == TBeyond::Contradicts) NotTheEnd(end, index);
        Forget(index);
        status(StatusText(index));
        const TEnd again = ReadPage(index);
        if (stopped()) return false;
        if (again != TEnd::None) NotTheEnd(again, index);
        return ReadFrom(index + 1, status, stopped);
    }

    // One data request for page index into data: false when the server answered
    // code 13 (no more lines); raises for any other code.
    static bool Request(TEcrCommands& commands, std::int32_t index, ShortString& data);
    [[noreturn]] static void TooLong(std::size_t maxLines);
    // One data request, its lines taken; how its reply ended the journal.
    TEnd ReadPage(std::int32_t index);
    // One data request for a page past an end of this kind; its lines are not taken.
    TBeyond LookBeyond(std::int32_t index, TEnd end);
    [[noreturn]] static void NotTheEnd(TEnd end, std::int32_t index);
    // The page that holds the first line not read for certain.
    std::int32_t NextFirmPage() const noexcept;
    // The page where a new sale would show: the one with the end marker, the one
    // before code 13 when it had missing fields, or the one with code 13.
    std::int32_t SalePage() const;
    // Every line past the certain ones came back as the look before read it,
    // missing fields missing at the same places, and the journal ended at the
    // same place.
    bool Unchanged() const;
    std::string_view StatusText(std::int32_t index);
    // Line number position (from 0) is field text of this page.
    void Take(std::size_t position, std::string_view text, bool sent);
    [[noreturn]] static void Changed(std::size_t position);
    // Sets the uncertain lines aside for Unchanged and drops them from the list.
    void KeepUncertain();
    // Drops the uncertain lines of page index and after, to be read again.
    void Forget(std::int32_t index);
    TEcrCommands& FCommands;
    TStringList& FLines;
    const std::size_t FMaxLines;
    std::size_t FFirm = 0;
    std::size_t FFirmBefore = 0;  // FFirm when this look began
    // This look has met a missing field: nothing after it is certain.
    bool FUncertain = false;
    // Positions of the missing fields of this look and of the one before, and the
    // uncertain lines of the one before (from FFirm on).
    std::vector<std::size_t> FMissing, FMissingBefore;
    std::vector<std::string> FUncertainBefore;
    // How and on which page the last look saw the journal end.
    TEnd FEnd = TEnd::None;
    std::int32_t FEndPage = 0;
    ShortString FData;
    char FStatus[32] = {};
};
