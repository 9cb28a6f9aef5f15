// SHA-256 on Linux: nettle (Debian's nettle-dev), which cannot fail.
#include <nettle/sha2.h>

#include "platform/Sha256.h"

struct TSha256::TState {
    sha256_ctx Context;
};

TSha256::TSha256() : FState(std::make_unique<TState>()) { sha256_init(&FState->Context); }

TSha256::~TSha256() = default;

void TSha256::Add(std::string_view bytes) {
    sha256_update(&FState->Context, bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()));
}

TSha256Digest TSha256::Finish() {
    TSha256Digest digest{};
    sha256_digest(&FState->Context, digest.size(), digest.data());
    return digest;
}
