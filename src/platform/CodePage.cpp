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
