// POSIX sockets need no start-up: the version asked for is the version given.
#include "platform/SocketLibrary.h"

namespace SocketLibrary {

int SystemStartup(std::uint16_t version, TSocketStartupData& data) {
    data.Version = version;
    return 0;
}

void SystemCleanup() {}

}  // namespace SocketLibrary
