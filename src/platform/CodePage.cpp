#include "platform/CodePage.h"

TCodePage::TCodePage(const char* from, const char* to)
    : FConverter(Open(from, to)), FFrom(from), FTo(to) {
    if (!FConverter) throw ECodePage(std::string("No conversion from ") + from + " to " + to);
}

TCodePage::~TCodePage() = default;

std::string TCodePage::Convert(std::string_view in) {
    std::string out;
    out.reserve(in.size());
    std::size_t failedAt = 0;
    if (!Run(*FConverter, in, out, failedAt))
        throw ECodePage("Text is not convertible from " + FFrom + " to " + FTo + " at byte " +
                        std::to_string(failedAt));
    return out;
}

namespace {

// The UTF-8 form of each CP1251 byte.
struct Utf8Table {
    char Bytes[256][4];
    unsigned char Size[256];
};

const Utf8Table& Cp1251ToUtf8Table() {
    static const Utf8Table table = [] {
        Utf8Table t{};
        const std::array<char16_t, 256>& units = Cp1251ToUtf16Table();
        for (int b = 0; b < 256; ++b) {
            const char32_t unit = units[static_cast<std::size_t>(b)];
            char* out = t.Bytes[b];
            if (unit < 0x80) {
                out[0] = static_cast<char>(unit);
                t.Size[b] = 1;
            } else if (unit < 0x800) {
                out[0] = static_cast<char>(0xC0 | unit >> 6);
                out[1] = static_cast<char>(0x80 | (unit & 0x3F));
                t.Size[b] = 2;
            } else {
                out[0] = static_cast<char>(0xE0 | unit >> 12);
                out[1] = static_cast<char>(0x80 | (unit >> 6 & 0x3F));
                out[2] = static_cast<char>(0x80 | (unit & 0x3F));
                t.Size[b] = 3;
            }
        }
        return t;
    }();
    return table;
}

}  // namespace

void AppendCp1251ToUtf8(std::string& out, std::string_view bytes) {
    const Utf8Table& table = Cp1251ToUtf8Table();
    for (const char byte : bytes) {
        const auto b = static_cast<unsigned char>(byte);
        out.append(table.Bytes[b], table.Size[b]);
    }
}

std::string_view Cp1251ByteAsUtf8(unsigned char byte) {
    const Utf8Table& table = Cp1251ToUtf8Table();
    return std::string_view(table.Bytes[byte], table.Size[byte]);
}

std::string Cp1251ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    AppendCp1251ToUtf8(out, bytes);
    return out;
}

const std::array<char16_t, 256>& Cp1251ToUtf16Table() {
    static const std::array<char16_t, 256> table = [] {
        std::array<char16_t, 256> t{};
        TCodePage converter("CP1251", "UTF-16LE");
        for (int b = 0; b < 256; ++b) {
            const char byte = static_cast<char>(b);
            // CP1251 lies within the BMP: one code unit a byte. The byte it leaves
            // undefined (0x98) is the C1 control of the same number, as Windows'
            // own table for code page 1251 has it, so no byte is ever lost.
            char16_t unit = static_cast<char16_t>(b);
            try {
                const std::string form = converter.Convert(std::string_view(&byte, 1));
                // A converter may answer the replacement character instead of failing.
                if (form.size() == 2) {
                    const auto decoded = static_cast<char16_t>(static_cast<unsigned char>(form[0]) |
                                                               static_cast<unsigned char>(form[1]) << 8);
                    if (decoded != u'\ufffd') unit = decoded;
                }
            } catch (const ECodePage&) {
            }
            t[static_cast<std::size_t>(b)] = unit;
        }
        return t;
    }();
    return table;
}

namespace {

// The code point of the UTF-8 sequence at text[i], moving i past it; U+FFFD for
// bytes that are not UTF-8 (one byte is skipped).
char32_t NextCodePoint(std::string_view text, std::size_t& i) {
    const auto lead = static_cast<unsigned char>(text[i++]);
    if (lead < 0x80) return lead;
    const int more = lead >= 0xC2 && lead < 0xE0 ? 1 : lead >= 0xE0 && lead < 0xF0 ? 2 : lead >= 0xF0 && lead < 0xF5 ? 3 : -1;
    if (more < 0 || i + static_cast<std::size_t>(more) > text.size()) return 0xFFFD;
    char32_t point = lead & (0x3F >> more);
    for (int k = 0; k < more; ++k) {
        const auto next = static_cast<unsigned char>(text[i + static_cast<std::size_t>(k)]);
        if ((next & 0xC0) != 0x80) return 0xFFFD;
        point = point << 6 | (next & 0x3F);
    }
    i += static_cast<std::size_t>(more);
    return point;
}

}  // namespace

namespace {

// The table read backwards: each BMP character CP1251 has, to its byte (0 for
// none; U+0000 is byte 0 by itself).
const std::array<unsigned char, 0x10000>& Cp1251Bytes() {
    static const std::array<unsigned char, 0x10000> bytes = [] {
        std::array<unsigned char, 0x10000> t{};
        const std::array<char16_t, 256>& units = Cp1251ToUtf16Table();
        for (int b = 255; b > 0; --b) t[units[static_cast<std::size_t>(b)]] = static_cast<unsigned char>(b);
        return t;
    }();
    return bytes;
}

}  // namespace

int Utf8CharToCp1251(std::string_view text, std::size_t& at) {
    if (at >= text.size()) return -1;
    const char32_t point = NextCodePoint(text, at);
    if (point == 0) return 0;
    const unsigned char byte = point < 0x10000 ? Cp1251Bytes()[point] : 0;
    return byte == 0 ? -1 : byte;
}

std::string Utf8ToCp1251(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const int byte = Utf8CharToCp1251(utf8, i);
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}
