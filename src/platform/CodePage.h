#pragma once
// Conversion of text between code pages, by the system's converter (iconv on
// Linux, MultiByteToWideChar/WideCharToMultiByte on Windows; one implementation
// file each). Journal lines travel and are kept as CP1251 bytes; only text that a
// person reads is converted. Known everywhere: "CP1251", "UTF-8", "UTF-16LE".
//
// A TCodePage owns its converter, which may keep shift state: one object serves
// one thread at a time.

#include <array>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Exception.h"

class ECodePage : public Exception {
public:
    using Exception::Exception;
};

class TCodePage {
public:
    // Throws ECodePage when the system knows no such conversion.
    TCodePage(const char* from, const char* to);
    ~TCodePage();
    TCodePage(const TCodePage&) = delete;
    TCodePage& operator=(const TCodePage&) = delete;

    // The whole text converted. Throws ECodePage naming the byte offset when the
    // input is not text in the source code page or holds a character the target
    // lacks.
    std::string Convert(std::string_view in);

private:
    // The system's converter: defined, made and run by the platform's file.
    struct TConverter;
    struct TConverterDeleter {
        void operator()(TConverter* converter) const noexcept;
    };
    // nullptr when the system knows no such conversion.
    static TConverter* Open(const char* from, const char* to);
    // Appends the whole of in, converted, to out and returns true; or returns false
    // with failedAt the offset of the first character that does not convert.
    static bool Run(TConverter& converter, std::string_view in, std::string& out, std::size_t& failedAt);

    std::unique_ptr<TConverter, TConverterDeleter> FConverter;
    std::string FFrom, FTo;
};

// CP1251 bytes as UTF-8; the byte CP1251 leaves undefined (0x98) becomes U+0098,
// as in Windows' own table, so that every byte converts back. Table-driven (the table is made once by TCodePage), since a whole
// journal goes through here. Any thread.
std::string Cp1251ToUtf8(std::string_view bytes);
void AppendCp1251ToUtf8(std::string& out, std::string_view bytes);
// The UTF-8 form of one CP1251 byte (1 to 3 bytes), from the same table.
std::string_view Cp1251ByteAsUtf8(unsigned char byte);

// UTF-8 text (a system's message in whatever language it answers in) in CP1251,
// the code page every message of a job is shown from: a character CP1251 lacks,
// or bytes that are not UTF-8, become '?', so the rest still reads. Any thread.
std::string Utf8ToCp1251(std::string_view utf8);
// The CP1251 byte of the UTF-8 character at text[at], moving at past it; -1 when
// the bytes there are not UTF-8 or CP1251 has no such character. Any thread.
int Utf8CharToCp1251(std::string_view text, std::size_t& at);

// The UTF-16 code unit of each CP1251 byte, as TCodePage decodes it (U+0098 for the
// undefined byte): for decoding a whole journal in one pass. Made once; any
// thread may read it.
const std::array<char16_t, 256>& Cp1251ToUtf16Table();
