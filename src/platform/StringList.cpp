#include "platform/StringList.h"

#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>

TStringList::TStringList(const TStringList& other) : FEnds(other.FEnds) {
    Reserve(other.FUsed);
    if (other.FUsed != 0) std::memcpy(FText.get(), other.FText.get(), other.FUsed);
    FUsed = other.FUsed;
}

TStringList& TStringList::operator=(const TStringList& other) {
    if (this != &other) *this = TStringList(other);
    return *this;
}

void TStringList::Reserve(std::size_t bytes) {
    if (bytes <= FCapacity) return;
    std::size_t capacity = FCapacity < 4096 ? 4096 : FCapacity;
    while (capacity < bytes) capacity *= 2;
    void* grown = std::realloc(FText.get(), capacity);
    if (!grown) throw std::bad_alloc();
    (void)FText.release();
    FText.reset(static_cast<char*>(grown));
    FCapacity = capacity;
}

void TStringList::Add(std::string_view line) {
    if (line.size() > std::numeric_limits<std::uint32_t>::max() - FUsed)
        throw std::length_error("TStringList: more than 4 GiB of text");
    const std::uint32_t end = FUsed + static_cast<std::uint32_t>(line.size());
    Reserve(end);
    FEnds.push_back(end);  // first, so that a failure leaves the list as it was
    if (!line.empty()) std::memcpy(FText.get() + FUsed, line.data(), line.size());
    FUsed = end;
}

void TStringList::Clear() noexcept {
    FEnds.clear();
    FUsed = 0;
}

void TStringList::Truncate(std::size_t count) noexcept {
    if (count >= FEnds.size()) return;
    FEnds.resize(count);
    FUsed = count == 0 ? 0 : FEnds[count - 1];
}

std::string TStringList::Text() const {
    std::string text;
    text.reserve(FUsed + 2 * Count());
    for (const std::string_view line : *this) {
        text += line;
        text += "\r\n";
    }
    return text;
}
