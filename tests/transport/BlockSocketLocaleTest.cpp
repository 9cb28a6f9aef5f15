// Linux only: the locale is generated with localedef, and it is strerror's text
// that a locale translates. Windows' texts come from FormatMessage, asked for in
// English first (SocketApiWindows.cpp).
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "ClosedPort.h"
#include "GeneratedLocale.h"
#include "transport/BlockSocket.h"

namespace {

std::string ConnectMessage(TBlockSockClient& client, std::uint16_t port) {
    try {
        client.Connect("127.0.0.1", port);
    } catch (const EBlockSockException& e) {
        return e.Message();
    }
    return "<no EBlockSockException>";
}

}  // namespace

TEST(BlockSocket, SystemTextIsEnglishInEveryLocale) {
    // Under ru_RU.UTF-8 the system's own strerror text is Russian, in UTF-8.
    const GeneratedLocale russian("ru_RU", "UTF-8");
    for (const bool inRussian : {false, true}) {
        SCOPED_TRACE(inRussian ? russian.Name() : "C");
        std::optional<ScopedLocale> in;
        if (inRussian) {
            in.emplace(russian);
            ASSERT_NE(std::string(std::strerror(ECONNREFUSED)), "Connection refused")
                << "the generated locale does not translate the system's messages (libc-l10n?)";
        }
        EXPECT_EQ(SocketErrorText(ECONNREFUSED), "111\r\nConnection refused");
        ClosedPort nothing;
        TBlockSockClient client;
        EXPECT_EQ(ConnectMessage(client, nothing.Port()),
                  "Socket connect error: 111\r\nConnection refused");
    }
}
