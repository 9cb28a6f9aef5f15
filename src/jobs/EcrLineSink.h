#pragma once
// Where a one-pass read of the journal (TEcrJournalReader::ReadOnce) puts each
// line, in order: a list (the read job), a count, a file, a hash. Called on the
// job's worker only; a sink that throws ends the read with that failure.

#include <string_view>

#include "text/StringList.h"

class TEcrLineSink {
public:
    virtual ~TEcrLineSink() = default;
    virtual void Add(std::string_view line) = 0;
};

// The lines kept in a list the caller owns.
class TEcrListSink final : public TEcrLineSink {
public:
    explicit TEcrListSink(TStringList& lines) : FLines(lines) {}
    void Add(std::string_view line) override;

private:
    TStringList& FLines;
};
