#pragma once
// SHA-256 through the system's own library: nettle on Linux, CNG (bcrypt.dll)
// on Windows. One implementation file per system.
//
// Threads: an object belongs to one thread at a time.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Exception.h"

// The system's hash provider failed (Windows only: CNG reports a status).
class ESha256Error : public Exception {
public:
    using Exception::Exception;
};

using TSha256Digest = std::array<std::uint8_t, 32>;

class TSha256 {
public:
    // Throws ESha256Error.
    TSha256();
    ~TSha256();
    TSha256(const TSha256&) = delete;
    TSha256& operator=(const TSha256&) = delete;

    // Adds bytes to the hashed text. Throws ESha256Error.
    void Add(std::string_view bytes);
    // The digest of everything added; the object takes no more after it.
    // Throws ESha256Error.
    TSha256Digest Finish();

private:
    struct TState;
    std::unique_ptr<TState> FState;
};

// The digest as 64 lowercase hex digits, as sha256sum writes it.
std::string Sha256Hex(const TSha256Digest& digest);
