#pragma once
// The text of a read as it comes in, for a front end that puts it into its
// text area while the read still runs: the read job hands each line to it (a
// line sink, on the job's worker), which keeps the line in Lines and adds its
// text as the text area shows it (decoded as window/DisplayText decodes a
// journal, each line followed by the line break given); the main thread takes
// the text that came since it last took, whenever it wants, and never waits
// for the worker longer than an append takes.
//
// Owns the lines and the text not taken yet. Threads: Add on the worker; Take
// on the main thread at any time; Lines on the main thread only after the
// job's WaitFor.

#include <mutex>
#include <string>
#include <string_view>

#include "jobs/EcrLineSink.h"
#include "text/StringList.h"

class TReadFeed final : public TEcrLineSink {
public:
    explicit TReadFeed(std::u16string lineBreak) : FLineBreak(std::move(lineBreak)) {}
    void Add(std::string_view line) override;
    // Appends the text added since the last Take to text.
    void Take(std::u16string& text);

    TStringList Lines;  // every line added, in order

private:
    const std::u16string FLineBreak;
    std::mutex FLock;         // FPending, between the worker and the main thread
    std::u16string FPending;  // added, not taken yet
};
