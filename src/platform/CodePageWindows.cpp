// TCodePage's converter on Windows: Windows' code page functions, through
// UTF-16. Decoding uses MB_ERR_INVALID_CHARS and encoding reports a default
// character, so a byte or character without a counterpart fails as with iconv.
#include <windows.h>

#include <cctype>
#include <string>

#include "platform/CodePage.h"

namespace {

constexpr UINT Utf16Le = 1200;  // no system conversion: the bytes themselves
constexpr UINT Cyrillic = 1251;

UINT CodePageNumber(std::string_view name) {
    std::string upper(name);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper == "CP1251" || upper == "WINDOWS-1251") return Cyrillic;
    if (upper == "UTF-8" || upper == "UTF8") return CP_UTF8;
    if (upper == "UTF-16LE") return Utf16Le;
    return 0;
}

// CP1251 assigns no C1 control: a byte that the system maps to one (0x98, the
// byte CP1251 leaves undefined) is not CP1251, as iconv has it, and neither is a
// C1 control on the way back.
bool IsC1(wchar_t unit) { return unit >= 0x80 && unit <= 0x9f; }

// The length of the character that starts in at its first byte, in the source
// code page; for finding the failing one after a whole conversion failed.
std::size_t CharacterSize(UINT codePage, std::string_view in) {
    const auto lead = static_cast<unsigned char>(in[0]);
    std::size_t size = 1;
    if (codePage == CP_UTF8) {
        if (lead >= 0xf0) size = 4;
        else if (lead >= 0xe0) size = 3;
        else if (lead >= 0xc0) size = 2;
    } else if (codePage == Utf16Le) {
        size = 2;
        if (in.size() >= 2 && (static_cast<unsigned char>(in[1]) & 0xfc) == 0xd8) size = 4;  // a high surrogate
    }
    return size < in.size() ? size : in.size();
}

bool Decode(UINT codePage, std::string_view in, std::wstring& wide) {
    if (codePage == Utf16Le) {
        if (in.size() % 2 != 0) return false;
        wide.resize(in.size() / 2);
        for (std::size_t i = 0; i < wide.size(); ++i)
            wide[i] = static_cast<wchar_t>(static_cast<unsigned char>(in[2 * i]) |
                                           static_cast<unsigned char>(in[2 * i + 1]) << 8);
        return true;
    }
    const int size = static_cast<int>(in.size());
    const int count = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), size, nullptr, 0);
    if (count <= 0) return false;
    wide.resize(static_cast<std::size_t>(count));
    ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, in.data(), size, wide.data(), count);
    if (codePage == Cyrillic)
        for (const wchar_t unit : wide)
            if (IsC1(unit)) return false;
    return true;
}

bool Encode(UINT codePage, const std::wstring& wide, std::string& out) {
    if (codePage == Utf16Le) {
        for (const wchar_t unit : wide) {
            out += static_cast<char>(unit & 0xff);
            out += static_cast<char>(unit >> 8);
        }
        return true;
    }
    if (codePage == Cyrillic)
        for (const wchar_t unit : wide)
            if (IsC1(unit)) return false;
    // UTF-8 takes no default character: it reports an unpaired surrogate instead.
    const bool utf8 = codePage == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    const int size = static_cast<int>(wide.size());
    BOOL usedDefault = FALSE;
    const int count = ::WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr,
                                            utf8 ? nullptr : &usedDefault);
    if (count <= 0 || usedDefault) return false;
    const std::size_t start = out.size();
    out.resize(start + static_cast<std::size_t>(count));
    ::WideCharToMultiByte(codePage, flags, wide.data(), size, out.data() + start, count, nullptr, nullptr);
    return true;
}

}  // namespace

struct TCodePage::TConverter {
    UINT From, To;
};

void TCodePage::TConverterDeleter::operator()(TConverter* converter) const noexcept { delete converter; }

TCodePage::TConverter* TCodePage::Open(const char* from, const char* to) {
    const UINT source = CodePageNumber(from), target = CodePageNumber(to);
    if (source == 0 || target == 0) return nullptr;
    return new TConverter{source, target};
}

bool TCodePage::Run(TConverter& converter, std::string_view in, std::string& out, std::size_t& failedAt) {
    if (in.empty()) return true;
    std::wstring wide;
    const std::size_t start = out.size();
    if (Decode(converter.From, in, wide) && Encode(converter.To, wide, out)) return true;
    out.resize(start);
    // Character by character, to name the first one that fails.
    for (std::size_t offset = 0; offset < in.size();) {
        const std::string_view one = in.substr(offset, CharacterSize(converter.From, in.substr(offset)));
        if (!Decode(converter.From, one, wide) || !Encode(converter.To, wide, out)) {
            failedAt = offset;
            return false;
        }
        offset += one.size();
    }
    failedAt = in.size();
    return false;
}
