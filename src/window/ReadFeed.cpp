#include "window/ReadFeed.h"

#include "window/DisplayText.h"

void TReadFeed::Add(std::string_view line) {
    Lines.Add(line);
    const std::lock_guard lock(FLock);
    AppendJournalLine(line, FLineBreak, FPending);
}

void TReadFeed::Take(std::u16string& text) {
    const std::lock_guard lock(FLock);
    text.append(FPending);
    // The capacity stays for the next lines.
    FPending.clear();
}
