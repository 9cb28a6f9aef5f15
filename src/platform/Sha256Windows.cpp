// SHA-256 on Windows: CNG's BCryptOpenAlgorithmProvider, BCryptCreateHash
// (the hash object's memory kept by the provider: NULL and 0, which Windows 7
// and later take), BCryptHashData and BCryptFinishHash.
#include <windows.h>

#include <bcrypt.h>

#include <cstdio>

#include "platform/Sha256.h"

namespace {

[[noreturn]] void Fail(const char* call, NTSTATUS status) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lX", static_cast<unsigned long>(status));
    throw ESha256Error(std::string("SHA-256: ") + call + " failed with status " + code);
}

// NTSTATUS values below 0 are failures (BCRYPT_SUCCESS).
void Check(const char* call, NTSTATUS status) {
    if (status < 0) Fail(call, status);
}

}  // namespace

struct TSha256::TState {
    BCRYPT_ALG_HANDLE Algorithm = nullptr;
    BCRYPT_HASH_HANDLE Hash = nullptr;
    ~TState() {
        if (Hash) ::BCryptDestroyHash(Hash);
        if (Algorithm) ::BCryptCloseAlgorithmProvider(Algorithm, 0);
    }
};

TSha256::TSha256() : FState(std::make_unique<TState>()) {
    Check("BCryptOpenAlgorithmProvider",
          ::BCryptOpenAlgorithmProvider(&FState->Algorithm, BCRYPT_SHA256_ALGORITHM, nullptr, 0));
    Check("BCryptCreateHash", ::BCryptCreateHash(FState->Algorithm, &FState->Hash, nullptr, 0, nullptr, 0, 0));
}

TSha256::~TSha256() = default;

void TSha256::Add(std::string_view bytes) {
    // ULONG counts: a large text goes in pieces.
    constexpr std::size_t Piece = 1u << 30;
    while (!bytes.empty()) {
        const std::size_t size = bytes.size() < Piece ? bytes.size() : Piece;
        Check("BCryptHashData",
              ::BCryptHashData(FState->Hash, reinterpret_cast<PUCHAR>(const_cast<char*>(bytes.data())),
                               static_cast<ULONG>(size), 0));
        bytes.remove_prefix(size);
    }
}

TSha256Digest TSha256::Finish() {
    TSha256Digest digest{};
    Check("BCryptFinishHash", ::BCryptFinishHash(FState->Hash, digest.data(), static_cast<ULONG>(digest.size()), 0));
    return digest;
}
