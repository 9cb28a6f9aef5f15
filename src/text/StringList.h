#pragma once
// An ordered list of 8-bit text lines (unsorted, repeats kept). Owned by whoever
// created it; not shared between threads without an outside ordering (such as
// reading a job's list only after the job's thread has ended).
//
// Compact: the lines' bytes lie end to end in chunks of ChunkSize bytes (a line
// never straddles two, and only the pages that lines fill take memory), and each
// line costs four more bytes, its end; a journal of millions of lines takes
// little more memory than its text, and growing it never copies what is held.
// Drain hands the lines out and frees each chunk as soon as its lines are taken.
// A list that is read anew beside the one it will replace can share its chunks
// (ShareEqualLines): while the lines added are the same as the other's, they
// take no memory of their own, so an archive or a read of the journal shown
// does not hold it twice.

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class TStringList {
public:
    TStringList() = default;
    TStringList(const TStringList& other);
    TStringList& operator=(const TStringList& other);
    // A list moved from is empty.
    TStringList(TStringList&& other) noexcept { *this = std::move(other); }
    TStringList& operator=(TStringList&& other) noexcept;

    // Large enough that the allocator maps every chunk by itself (glibc does so
    // from 32 MiB on), so that a chunk freed by Drain goes back to the system.
    static constexpr std::size_t ChunkSize = std::size_t{32} << 20;

    // Throws std::length_error for a line longer than ChunkSize or when the text
    // would pass 4 GiB.
    void Add(std::string_view line);
    // On an empty list: the lines added from now on that are, one for one, the
    // lines of base share base's memory, up to the first that differs (which
    // copies one chunk at most). While lines are added, until the first that
    // differs, base must stay alive and unchanged (another thread may read it);
    // what is added is this list's however long base lives.
    void ShareEqualLines(const TStringList& base);
    void Clear() noexcept;
    // Keeps the first count lines (all of them when there are fewer).
    void Truncate(std::size_t count) noexcept;
    std::size_t Count() const noexcept { return FEnds.size(); }
    // Valid until the list next changes.
    std::string_view operator[](std::size_t i) const noexcept {
        const std::uint32_t start = Start(i);
        if (FEnds[i] == start) return {};  // its chunk may not exist
        return {FChunks[start / ChunkSize].get() + start % ChunkSize, FEnds[i] - start};
    }
    // The bytes of every line, without separators.
    std::size_t TextBytes() const noexcept { return FBytes; }

    // Calls take(line) for each line in order, as std::string_view, freeing each
    // chunk once its lines are taken; the list is empty afterwards, also when take
    // throws. For the last use of a long list, so that its text and what is made
    // of it are never both whole in memory.
    template <class Take>
    void Drain(Take&& take) {
        struct Empties {
            TStringList& List;
            ~Empties() { List.Clear(); }
        } empties{*this};
        for (std::size_t i = 0; i < Count(); ++i) {
            const std::size_t chunk = Start(i) / ChunkSize;
            for (; FDrained < chunk; ++FDrained) FChunks[FDrained].reset();
            const std::string_view line = (*this)[i];
            take(line);
        }
    }

    // The lines in order, each as a std::string_view.
    class Iterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::string_view;
        using difference_type = std::ptrdiff_t;
        using pointer = void;
        using reference = std::string_view;
        Iterator() = default;
        Iterator(const TStringList* list, std::size_t i) : FList(list), FIndex(i) {}
        std::string_view operator*() const noexcept { return (*FList)[FIndex]; }
        Iterator& operator++() noexcept {
            ++FIndex;
            return *this;
        }
        Iterator operator++(int) noexcept {
            Iterator before = *this;
            ++FIndex;
            return before;
        }
        bool operator==(const Iterator& other) const noexcept { return FIndex == other.FIndex; }

    private:
        const TStringList* FList = nullptr;
        std::size_t FIndex = 0;
    };
    Iterator begin() const noexcept { return {this, 0}; }
    Iterator end() const noexcept { return {this, Count()}; }

    // A copy of every line, for comparing lists in tests.
    std::vector<std::string> Items() const { return {begin(), end()}; }

    // The text form: every line followed by "\r\n"; an empty list gives "".
    std::string Text() const;

private:
    // Where line i starts: behind the line before, or at the start of the next
    // chunk when it did not fit there.
    std::uint32_t Start(std::size_t i) const noexcept {
        const std::uint32_t end = FEnds[i];
        const std::uint32_t after = i == 0 ? 0 : FEnds[i - 1];
        if (end > after && (end - 1) / ChunkSize != after / ChunkSize)
            return static_cast<std::uint32_t>((end - 1) / ChunkSize * ChunkSize);
        return after;
    }

    // Before a line goes into the chunk: a chunk that another list shares is
    // copied first, so that no list changes another's text.
    char* Writable(std::size_t chunk);

    // The text: position p is byte p % ChunkSize of chunk p / ChunkSize. A
    // chunk may be another list's too (ShareEqualLines); shared_ptr's count
    // says so, from any thread.
    std::vector<std::shared_ptr<char[]>> FChunks;
    const TStringList* FBase = nullptr;  // while every line added so far is base's
    std::uint32_t FUsed = 0;   // the next free position
    std::size_t FBytes = 0;    // the lines' bytes
    std::size_t FDrained = 0;  // chunks freed by Drain
    std::vector<std::uint32_t> FEnds;  // line i ends at position FEnds[i]
};
