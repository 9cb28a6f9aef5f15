#include "cli/EklTrace.h"

#include <string_view>

#include "platform/Files.h"
#include "text/VisibleText.h"

namespace {

constexpr std::string_view FailedMark = " send failed";
// "> [255] " + 3 characters per byte + "  |" + the visible text + "|" + the mark + "\n".
constexpr std::size_t LineCapacity = 8 + 3 * 255 + 3 + VisibleBytesPerByte * 255 + 1 + FailedMark.size() + 1;

std::size_t FormatLine(TBlockDirection direction, const TBlock& block, char* line) {
    static constexpr char Hex[] = "0123456789abcdef";
    char* p = line;
    *p++ = direction == TBlockDirection::Received ? '<' : '>';
    *p++ = ' ';
    *p++ = '[';
    const unsigned length = block.size();
    if (length >= 100) *p++ = static_cast<char>('0' + length / 100);
    if (length >= 10) *p++ = static_cast<char>('0' + length / 10 % 10);
    *p++ = static_cast<char>('0' + length % 10);
    *p++ = ']';
    const std::uint8_t* bytes = block.Raw() + 1;
    for (unsigned i = 0; i < length; ++i) {
        *p++ = ' ';
        *p++ = Hex[bytes[i] >> 4];
        *p++ = Hex[bytes[i] & 15];
    }
    *p++ = ' ';
    *p++ = ' ';
    *p++ = '|';
    p += WriteVisibleText(std::string_view(reinterpret_cast<const char*>(bytes), length), p);
    *p++ = '|';
    if (direction == TBlockDirection::SendFailed) p += FailedMark.copy(p, FailedMark.size());
    *p++ = '\n';
    return static_cast<std::size_t>(p - line);
}

void WriteTrace(void*, TBlockDirection direction, const TBlock& block) {
    char line[LineCapacity + 1];
    const std::size_t size = FormatLine(direction, block, line);
    // A trace that cannot be shown must not fail the job; one stopped while
    // stderr's reader did not read ends with the job anyway.
    try {
        WriteAll(2, std::string_view(line, size), "standard error");
    } catch (const EFileError&) {
    }
}

}  // namespace

TBlockObserver EklTraceObserver() { return TBlockObserver{&WriteTrace, nullptr}; }

