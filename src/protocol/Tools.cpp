#include "protocol/Tools.h"

#include <algorithm>
#include <charconv>

namespace {

// Where field n starts and how long it is; false when text has no field n.
bool FindField(std::string_view text, std::uint8_t n, std::size_t& start, std::size_t& length) {
    if (n == 0) return false;
    std::size_t begin = 0;
    for (std::uint8_t i = 1;; ++i) {
        const std::size_t end = text.find(';', begin);
        if (end == std::string_view::npos) return false;
        if (i == n) {
            start = begin;
            length = end - begin;
            return true;
        }
        begin = end + 1;
    }
}

void AppendField(ShortString& text, std::int64_t value) noexcept {
    char digits[24];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    text.Append(std::string_view(digits, static_cast<std::size_t>(end - digits)));
    text.PushBack(';');
}

}  // namespace

TBlock MakeBlock(std::uint8_t setNumber, std::uint8_t command, std::uint8_t third,
                 std::uint8_t ecrNumber, std::uint8_t errorCode, const ShortString& payload) noexcept {
    TBlock block;
    for (std::uint8_t b : {setNumber, command, third, ecrNumber, errorCode}) block.PushBack(b);
    block.Append(payload.view());
    return block;
}

void SplitBlock(const TBlock& block, std::uint8_t& setNumber, std::uint8_t& command,
                std::uint8_t& third, std::uint8_t& ecrNumber, std::uint8_t& errorCode,
                ShortString& payload, std::size_t capacity) noexcept {
    const std::size_t length = block.size();
    auto header = [&](std::size_t k) -> std::uint8_t { return k <= length ? block[k] : 0; };
    setNumber = header(1);
    command = header(2);
    third = header(3);
    ecrNumber = header(4);
    errorCode = header(5);
    const std::size_t end = std::min(length, capacity);
    if (end > BlockHeaderSize)
        payload.Assign(block.view().substr(BlockHeaderSize, end - BlockHeaderSize));
    else
        payload.Clear();
}

void AppendDataFields(ShortString& text, std::int64_t code, std::int64_t index) noexcept {
    AppendField(text, code);
    AppendField(text, index);
}

ShortString GetField(const ShortString& text, std::uint8_t n) noexcept {
    std::size_t start, length;
    if (!FindField(text.view(), n, start, length)) return {};
    return ShortString(text.view().substr(start, length));
}

ShortString CutField(ShortString& text, std::uint8_t n) noexcept {
    std::size_t start, length;
    if (!FindField(text.view(), n, start, length)) return {};
    ShortString field(text.view().substr(start, length));
    // Close up: the bytes after the field's ';' move to where the field began.
    const std::string_view rest = text.view().substr(start + length + 1);
    text.Resize(start);
    text.Append(rest);
    return field;
}
