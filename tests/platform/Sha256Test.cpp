// SHA-256 through the system's library, against the test vectors of FIPS 180-2
// and a text added in uneven pieces.

#include <gtest/gtest.h>

#include <string>

#include "platform/Sha256.h"

TEST(Sha256, GivesTheStandardsDigests) {
    struct Case {
        std::string text;
        const char* hex;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 20));
        TSha256 whole;
        whole.Add(c.text);
        EXPECT_EQ(Sha256Hex(whole.Finish()), c.hex);
        // Pieces that cross the 64-byte blocks anywhere, a zero-length one among them.
        TSha256 pieces;
        for (std::size_t at = 0, size = 0; at < c.text.size(); at += size, size = size * 2 + 1)
            pieces.Add(std::string_view(c.text).substr(at, size));
        EXPECT_EQ(Sha256Hex(pieces.Finish()), c.hex);
    }
}
