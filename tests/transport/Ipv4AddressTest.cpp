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
    std::optional<std::uint32_t> classic;  // nullopt: refused
    std::optional<std::uint32_t> dotted;
};

}  // namespace

TEST(Ipv4Address, ClassicTakesWhatTheClientAlwaysTookDottedOnlyFourDecimals) {
    const std::optional<std::uint32_t> none;
    const Case cases[] = {
        {"127.0.0.1", Address(127, 0, 0, 1), Address(127, 0, 0, 1)},
        {"0.0.0.0", Address(0, 0, 0, 0), Address(0, 0, 0, 0)},
        {"255.255.255.255", Ipv4Broadcast, Ipv4Broadcast},
        {"192.168.10.254", Address(192, 168, 10, 254), Address(192, 168, 10, 254)},
        // Fewer parts: the last fills the bytes left.
        {"127.1", Address(127, 0, 0, 1), none},
        {"1.2.65535", Address(1, 2, 255, 255), none},
        {"1.2.65536", none, none},
        {"2130706433", Address(127, 0, 0, 1), none},
        {"4294967296", none, none},
        // Octal and hexadecimal parts.
        {"017", Address(0, 0, 0, 15), none},
        {"0x7f.1", Address(127, 0, 0, 1), none},
        {"0X10", Address(0, 0, 0, 16), none},
        {"1.2.3.04", Address(1, 2, 3, 4), none},
        {"127.0.0.01", Address(127, 0, 0, 1), none},
        {"00", Address(0, 0, 0, 0), none},
        {"08", none, none},
        {"0x", none, none},
        {"0x1g", none, none},
        {"0x.1", none, none},
        {"0x100.1", none, none},
        // What may follow the address in the classic form only.
        {"127.0.0.1 x", Address(127, 0, 0, 1), none},
        {"127.0.0.1\t", Address(127, 0, 0, 1), none},
        {std::string("127.0.0.1\0x", 11), Address(127, 0, 0, 1), none},
        {"127.0.0.1x", none, none},
        // Never an address.
        {"", none, none},
        {".", none, none},
        {" 1.2.3.4", none, none},
        {"1.2.3.4.", none, none},
        {"1.2.3.4.5", none, none},
        {"1..2", none, none},
        {"+1", none, none},
        {"1.+2", none, none},
        {"256.1", none, none},
        {"1.2.3.256", none, none},
        {"localhost", none, none},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("'" + c.text + "'");
        EXPECT_EQ(ParseIpv4Address(c.text, TIpv4Text::Classic), c.classic);
        EXPECT_EQ(ParseIpv4Address(c.text, TIpv4Text::Dotted), c.dotted);
    }
}
