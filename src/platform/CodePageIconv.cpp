// TCodePage's converter on Linux: one glibc iconv descriptor.
#include <iconv.h>

#include <cerrno>

#include "platform/CodePage.h"

struct TCodePage::TConverter {
    iconv_t Descriptor;
};

void TCodePage::TConverterDeleter::operator()(TConverter* converter) const noexcept {
    ::iconv_close(converter->Descriptor);
    delete converter;
}

TCodePage::TConverter* TCodePage::Open(const char* from, const char* to) {
    const iconv_t descriptor = ::iconv_open(to, from);
    if (descriptor == reinterpret_cast<iconv_t>(-1)) return nullptr;
    return new TConverter{descriptor};
}

bool TCodePage::Run(TConverter& converter, std::string_view in, std::string& out, std::size_t& failedAt) {
    // Starts from the initial shift state, whatever an earlier failure left.
    ::iconv(converter.Descriptor, nullptr, nullptr, nullptr, nullptr);
    char* source = const_cast<char*>(in.data());
    std::size_t left = in.size();
    char chunk[1024];
    for (;;) {
        char* target = chunk;
        std::size_t room = sizeof chunk;
        // With the input used up, a null source flushes any shift state.
        const std::size_t rc = left > 0 ? ::iconv(converter.Descriptor, &source, &left, &target, &room)
                                        : ::iconv(converter.Descriptor, nullptr, nullptr, &target, &room);
        const int error = errno;
        out.append(chunk, static_cast<std::size_t>(target - chunk));
        if (rc != static_cast<std::size_t>(-1)) {
            if (left == 0) return true;
            continue;
        }
        if (error == E2BIG) continue;
        // EILSEQ or EINVAL: this byte does not convert.
        failedAt = in.size() - left;
        return false;
    }
}
