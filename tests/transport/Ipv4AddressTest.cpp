#include "transport/Ipv4Address.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

namespace {

// The address a.b.c.d in network byte order, as the parser gives it.
std::uint32_t Address(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    const std::uint8_t bytes[4] = {a, b, c, d};
    std::uint32_t address;
    std::memcpy(&address, bytes, sizeof address);
    return address;
}

struct Case {
    std::string text;
    std::uint32_t address;
};

}  // namespace

TEST(Ipv4Address, BothFormsTakeFourDecimals) {
    const Case cases[] = {
        {"127.0.0.1", Address(127, 0, 0, 1)},
        {"0.0.0.0", Address(0, 0, 0, 0)},
        {"192.168.10.254", Address(192, 168, 10, 254)},
        {"255.255.255.255", Ipv4Broadcast},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseIpv4Address(c.text, TIpv4Text::Classic), c.address);
        EXPECT_EQ(ParseIpv4Address(c.text, TIpv4Text::Dotted), c.address);
    }
}

TEST(Ipv4Address, OnlyTheClassicFormTakesFewerPartsOtherBasesAndATail) {
    const Case cases[] = {
        // Fewer parts: the last fills the bytes left.
        {"127.1", Address(127, 0, 0, 1)},
        {"1.2.65535", Address(1, 2, 255, 255)},
        {"2130706433", Address(127, 0, 0, 1)},
        // Octal with a leading 0, hexadecimal with 0x.
        {"017", Address(0, 0, 0, 15)},
        {"00", Address(0, 0, 0, 0)},
        {"1.2.3.04", Address(1, 2, 3, 4)},
        {"127.0.0.01", Address(127, 0, 0, 1)},
        {"0x7f.1", Address(127, 0, 0, 1)},
        {"0X10", Address(0, 0, 0, 16)},
        // What may follow the address.
        {"127.0.0.1 x", Address(127, 0, 0, 1)},
        {"127.0.0.1\t", Address(127, 0, 0, 1)},
        {std::string("127.0.0.1\0x", 11), Address(127, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(ParseIpv4Address(c.text, TIpv4Text::Classic), c.address);
        EXPECT_EQ(ParseIpv4Address(c.text, TIpv4Text::Dotted), std::nullopt);
    }
}

TEST(Ipv4Address, NeitherFormTakesWhatIsNoAddress) {
    for (const char* text : {"", ".", "localhost", " 1.2.3.4", "1.2.3.4.", "1.2.3.4.5", "1..2", "+1", "1.+2",
                             "127.0.0.1x", "256.1", "1.2.3.256", "1.2.65536", "4294967296", "08", "0x", "0x1g",
                             "0x.1", "0x100.1"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(ParseIpv4Address(text, TIpv4Text::Classic), std::nullopt);
        EXPECT_EQ(ParseIpv4Address(text, TIpv4Text::Dotted), std::nullopt);
    }
}
