#pragma once
// An ordered list of 8-bit text lines (unsorted, repeats kept). Owned by whoever
// created it; not shared between threads without an outside ordering (such as
// reading a job's list only after the job's thread has ended).
//
// Compact: the lines' bytes lie end to end in one buffer, and each line costs four
// more bytes, its end; a journal of millions of lines takes little more memory
// than its text. The buffer grows with realloc, which large blocks move by
// remapping pages rather than by copying them.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class TStringList {
public:
    TStringList() = default;
    TStringList(const TStringList& other);
    TStringList& operator=(const TStringList& other);
    TStringList(TStringList&&) noexcept = default;
    TStringList& operator=(TStringList&&) noexcept = default;

    // Throws std::length_error when the text would pass 4 GiB.
    void Add(std::string_view line);
    void Clear() noexcept;
    // Keeps the first count lines (all of them when there are fewer).
    void Truncate(std::size_t count) noexcept;
    std::size_t Count() const noexcept { return FEnds.size(); }
    // Valid until the list next changes.
    std::string_view operator[](std::size_t i) const noexcept {
        const std::uint32_t start = i == 0 ? 0 : FEnds[i - 1];
        return {FText.get() + start, FEnds[i] - start};
    }
    // The bytes of every line, without separators.
    std::size_t TextBytes() const noexcept { return FUsed; }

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
    struct FreeText {
        void operator()(char* p) const noexcept { std::free(p); }
    };
    void Reserve(std::size_t bytes);

    std::unique_ptr<char, FreeText> FText;
    std::size_t FCapacity = 0;
    std::uint32_t FUsed = 0;
    std::vector<std::uint32_t> FEnds;  // line i is [FEnds[i - 1], FEnds[i]) of FText
};
