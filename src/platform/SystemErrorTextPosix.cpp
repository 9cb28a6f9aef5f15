#include <cstring>

#include "platform/SystemErrorText.h"

std::string SystemErrorText(std::uint32_t code) {
    // strerrordesc_np tells whether the system knows the code at all; strerror_r
    // gives the text in the user's language.
    if (code > 0x7fffffff || ::strerrordesc_np(static_cast<int>(code)) == nullptr) return {};
    char buffer[1024] = {};
    return ::strerror_r(static_cast<int>(code), buffer, sizeof buffer - 1);
}
