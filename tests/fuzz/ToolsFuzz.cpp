// Fuzz target: the block and field helpers. Besides not crashing, each input checks
// their invariants against a plain reading of the field rules: GetField and
// CutField give the same value; CutField removes exactly that field and its ';'
// (or nothing when there is no such field); SplitBlock of MakeBlock gives back the
// header and the payload up to 250 bytes.
//
// Input: byte 0 the field number, bytes 1-5 the header, byte 6 the split capacity,
// the rest the text (cut to 255 bytes).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "protocol/Tools.h"

namespace {

void Check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

// Field n (from 1) found by walking the ';' bytes: its start and end (the ';').
bool FindFieldPlainly(std::string_view text, unsigned n, std::size_t& start, std::size_t& end) {
    if (n == 0) return false;
    unsigned count = 0;
    start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != ';') continue;
        if (++count == n) {
            end = i;
            return true;
        }
        start = i + 1;
    }
    return false;
}

void CheckFields(const ShortString& text, std::uint8_t n) {
    const ShortString got = GetField(text, n);
    ShortString cut = text;
    const ShortString taken = CutField(cut, n);
    Check(got == taken, "GetField and CutField give the same value");

    std::size_t start, end;
    if (!FindFieldPlainly(text.view(), n, start, end)) {
        Check(got.empty(), "no field gives the empty text");
        Check(cut == text, "CutField without a field leaves the text unchanged");
        return;
    }
    const std::string_view t = text.view();
    Check(got.view() == t.substr(start, end - start), "the value is the bytes before the n-th ';'");
    Check(cut.size() + got.size() + 1 == text.size(), "CutField removes the field and its ';' only");
    Check(cut.view().substr(0, start) == t.substr(0, start), "the fields before stay");
    Check(cut.view().substr(start) == t.substr(end + 1), "everything after the ';' closes up");
}

void CheckBlock(const std::uint8_t* header, const ShortString& payload, std::size_t capacity) {
    const TBlock block = MakeBlock(header[0], header[1], header[2], header[3], header[4], payload);
    const std::size_t kept = payload.size() < 250 ? payload.size() : 250;
    Check(block.size() == BlockHeaderSize + kept, "MakeBlock keeps the header and 250 payload bytes");

    std::uint8_t h[5];
    ShortString back;
    SplitBlock(block, h[0], h[1], h[2], h[3], h[4], back, ShortString::Capacity);
    for (int i = 0; i < 5; ++i) Check(h[i] == header[i], "SplitBlock gives back the header");
    Check(back.view() == payload.view().substr(0, kept), "SplitBlock gives back the payload");

    // Any capacity: the payload is the block's bytes 6 to min(L, capacity).
    SplitBlock(block, h[0], h[1], h[2], h[3], h[4], back, capacity);
    const std::size_t end = capacity < block.size() ? capacity : block.size();
    const std::size_t expected = end > BlockHeaderSize ? end - BlockHeaderSize : 0;
    Check(back.view() == payload.view().substr(0, expected), "the capacity cuts the block");

    // The text itself taken as a block, short ones included.
    SplitBlock(payload, h[0], h[1], h[2], h[3], h[4], back, ShortString::Capacity);
    Check(back.size() == (payload.size() > BlockHeaderSize ? payload.size() - BlockHeaderSize : 0),
          "a block's payload is all that follows its header");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 7) return 0;
    const std::uint8_t n = data[0];
    const std::uint8_t* header = data + 1;
    const std::size_t capacity = data[6];
    const ShortString text(std::string_view(reinterpret_cast<const char*>(data + 7), size - 7));

    CheckFields(text, n);
    // Small field numbers hit real fields far more often than the raw byte does.
    CheckFields(text, static_cast<std::uint8_t>(n % 8));
    CheckBlock(header, text, capacity);
    return 0;
}
