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

// Hands store each CP1251 byte with its form in the code page `to`, as the
// system converts it; the one byte CP1251 leaves undefined gets replacement.
template <class Store>
void ConvertEachCp1251Byte(const char* to, std::string_view replacement, Store store) {
    TCodePage converter("CP1251", to);
    for (int b = 0; b < 256; ++b) {
        const char byte = static_cast<char>(b);
        std::string unit;
        try {
            unit = converter.Convert(std::string_view(&byte, 1));
        } catch (const ECodePage&) {
            unit = replacement;
        }
        store(static_cast<unsigned char>(b), unit);
    }
}

// The UTF-8 form of each CP1251 byte.
struct Utf8Table {
    char Bytes[256][4];
    unsigned char Size[256];
};

const Utf8Table& Cp1251ToUtf8Table() {
    static const Utf8Table table = [] {
        Utf8Table t{};
        ConvertEachCp1251Byte("UTF-8", "\xEF\xBF\xBD", [&](unsigned char b, const std::string& unit) {
            t.Size[b] = static_cast<unsigned char>(unit.copy(t.Bytes[b], sizeof t.Bytes[b]));
        });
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
        // CP1251 lies within the BMP: one code unit a byte.
        ConvertEachCp1251Byte("UTF-16LE", "\xFD\xFF", [&](unsigned char b, const std::string& unit) {
            t[b] = static_cast<char16_t>(static_cast<unsigned char>(unit[0]) | static_cast<unsigned char>(unit[1]) << 8);
        });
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

std::string Utf8ToCp1251(std::string_view utf8) {
    // The table read backwards: each BMP character CP1251 has, to its byte.
    static const std::array<unsigned char, 0x10000> bytes = [] {
        std::array<unsigned char, 0x10000> t{};
        const std::array<char16_t, 256>& units = Cp1251ToUtf16Table();
        for (int b = 255; b > 0; --b)
            if (units[static_cast<std::size_t>(b)] != 0xFFFD) t[units[static_cast<std::size_t>(b)]] = static_cast<unsigned char>(b);
        return t;
    }();
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t point = NextCodePoint(utf8, i);
        const unsigned char byte = point == 0 ? 0 : point < 0x10000 ? bytes[point] : 0;
        out += point == 0 || byte != 0 ? static_cast<char>(byte) : '?';
    }
    return out;
}
