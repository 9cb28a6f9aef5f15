// Windows Sockets 2: WSAStartup and WSACleanup, which the system counts as well.
#include <winsock2.h>

#include "platform/SocketLibrary.h"

namespace SocketLibrary {

int SystemStartup(std::uint16_t version, TSocketStartupData& data) {
    WSADATA system{};
    // WSAStartup returns its error code; it does not set the last error.
    if (const int code = ::WSAStartup(version, &system)) return code;
    data.Version = system.wVersion;
    return 0;
}

void SystemCleanup() { ::WSACleanup(); }

}  // namespace SocketLibrary
