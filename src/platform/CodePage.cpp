#include "platform/CodePage.h"

#include <cerrno>

namespace {

const iconv_t NoDescriptor = reinterpret_cast<iconv_t>(-1);

// Converts from `in` onwards into out until the input is used up (true) or a
// byte does not convert (false, in left at that byte).
bool Run(iconv_t descriptor, std::string_view& in, std::string& out) {
    char* source = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char chunk[1024];
    bool ok = true;
    for (;;) {
        char* target = chunk;
        std::size_t room = sizeof chunk;
        // With the input used up, a null source flushes any shift state.
        const std::size_t rc = left > 0 ? ::iconv(descriptor, &source, &left, &target, &room)
                                        : ::iconv(descriptor, nullptr, nullptr, &target, &room);
        const int error = errno;
        out.append(chunk, static_cast<std::size_t>(target - chunk));
        if (rc != static_cast<std::size_t>(-1)) {
            if (left == 0) break;
            continue;
        }
        if (error == E2BIG) continue;
        ok = false;  // EILSEQ or EINVAL: this byte does not convert
        break;
    }
    in = std::string_view(source, left);
    return ok;
}

}  // namespace

TCodePage::TCodePage(const char* from, const char* to)
    : FDescriptor(::iconv_open(to, from)), FFrom(from), FTo(to) {
    if (FDescriptor == NoDescriptor)
        throw ECodePage(std::string("No conversion from ") + from + " to " + to);
}

TCodePage::~TCodePage() { ::iconv_close(FDescriptor); }

std::string TCodePage::Convert(std::string_view in) {
    ::iconv(FDescriptor, nullptr, nullptr, nullptr, nullptr);
    std::string out;
    out.reserve(in.size());
    const std::size_t size = in.size();
    if (!Run(FDescriptor, in, out))
        throw ECodePage("Text is not convertible from " + FFrom + " to " + FTo + " at byte " +
                        std::to_string(size - in.size()));
    return out;
}

namespace {

// Hands store each CP1251 byte with its form in the code page `to`, as iconv
// converts it; the one byte CP1251 leaves undefined gets replacement.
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
