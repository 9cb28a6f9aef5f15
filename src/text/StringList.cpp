#include "text/StringList.h"

#include <cstring>
#include <limits>
#include <stdexcept>

TStringList::TStringList(const TStringList& other) {
    for (const std::string_view line : other) Add(line);
}

TStringList& TStringList::operator=(const TStringList& other) {
    if (this != &other) *this = TStringList(other);
    return *this;
}

TStringList& TStringList::operator=(TStringList&& other) noexcept {
    if (this == &other) return *this;
    FChunks = std::move(other.FChunks);
    FEnds = std::move(other.FEnds);
    FUsed = std::exchange(other.FUsed, 0);
    FBytes = std::exchange(other.FBytes, 0);
    FDrained = std::exchange(other.FDrained, 0);
    FBase = nullptr;  // the lines are this list's now, whatever they share
    other.Clear();
    return *this;
}

void TStringList::ShareEqualLines(const TStringList& base) {
    if (Count() == 0 && &base != this) FBase = &base;
}

char* TStringList::Writable(std::size_t chunk) {
    std::shared_ptr<char[]>& text = FChunks[chunk];
    if (text.use_count() > 1) {
        std::shared_ptr<char[]> own(new char[ChunkSize]);
        std::memcpy(own.get(), text.get(), ChunkSize);
        text = std::move(own);
    }
    return text.get();
}

void TStringList::Add(std::string_view line) {
    if (FBase) {
        const std::size_t n = Count();
        if (n < FBase->Count() && (*FBase)[n] == line) {
            // The same line at the same place of the same layout: base's bytes.
            const std::uint32_t start = FBase->Start(n), end = FBase->FEnds[n];
            const std::size_t chunk = start / ChunkSize;
            if (end > start && chunk == FChunks.size()) FChunks.push_back(FBase->FChunks[chunk]);
            FEnds.push_back(end);
            FUsed = end;
            FBytes += line.size();
            return;
        }
        FBase = nullptr;  // from here on the lines are this list's own
    }
    if (line.size() > ChunkSize) throw std::length_error("TStringList: a line longer than 32 MiB");
    std::uint64_t start = FUsed;
    // A line that would straddle two chunks starts the next one.
    if (start % ChunkSize + line.size() > ChunkSize) start = (start / ChunkSize + 1) * ChunkSize;
    const std::uint64_t end = start + line.size();
    if (end > std::numeric_limits<std::uint32_t>::max())
        throw std::length_error("TStringList: more than 4 GiB of text");
    const std::size_t chunk = static_cast<std::size_t>(start / ChunkSize);
    if (!line.empty() && chunk == FChunks.size()) FChunks.emplace_back(new char[ChunkSize]);
    FEnds.push_back(static_cast<std::uint32_t>(end));  // before the copy: a failure leaves the list as it was
    if (!line.empty()) std::memcpy(Writable(chunk) + start % ChunkSize, line.data(), line.size());
    FUsed = static_cast<std::uint32_t>(end);
    FBytes += line.size();
}

void TStringList::Clear() noexcept {
    FEnds.clear();
    FEnds.shrink_to_fit();
    FChunks.clear();
    FUsed = 0;
    FBytes = 0;
    FDrained = 0;
    FBase = nullptr;
}

void TStringList::Truncate(std::size_t count) noexcept {
    if (count >= FEnds.size()) return;
    for (std::size_t i = count; i < FEnds.size(); ++i) FBytes -= FEnds[i] - Start(i);
    FEnds.resize(count);
    FUsed = count == 0 ? 0 : FEnds[count - 1];
}

std::string TStringList::Text() const {
    std::string text;
    text.reserve(FBytes + 2 * Count());
    for (const std::string_view line : *this) {
        text += line;
        text += "\r\n";
    }
    return text;
}
