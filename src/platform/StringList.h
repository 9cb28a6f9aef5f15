#pragma once
// An ordered list of 8-bit text lines (unsorted, repeats kept). Owned by whoever
// created it; not shared between threads without an outside ordering (such as
// reading a job's list only after the job's thread has ended).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

class TStringList {
public:
    void Add(std::string_view line) { FLines.emplace_back(line); }
    void Clear() noexcept { FLines.clear(); }
    // Keeps the first count lines (all of them when there are fewer).
    void Truncate(std::size_t count) noexcept {
        if (count < FLines.size()) FLines.resize(count);
    }
    std::size_t Count() const noexcept { return FLines.size(); }
    const std::string& operator[](std::size_t i) const { return FLines[i]; }
    const std::vector<std::string>& Items() const noexcept { return FLines; }

    // The text form: every line followed by "\r\n"; an empty list gives "".
    std::string Text() const;

private:
    std::vector<std::string> FLines;
};
