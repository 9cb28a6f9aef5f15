#include "platform/SocketLibrary.h"

#include <atomic>

namespace {
std::atomic<int> startups{0};
std::atomic<int> cleanups{0};
std::atomic<int> nextFailure{0};
}  // namespace

namespace SocketLibrary {

int Startup(std::uint16_t version, TSocketStartupData& data) {
    if (int code = nextFailure.exchange(0)) return code;
    if (int code = SystemStartup(version, data)) return code;
    ++startups;
    return 0;
}

void Cleanup() {
    SystemCleanup();
    ++cleanups;
}

int StartupCount() { return startups; }
int CleanupCount() { return cleanups; }
void FailNextStartup(int code) { nextFailure = code; }

}  // namespace SocketLibrary
