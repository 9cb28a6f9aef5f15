#pragma once
// The sockets library's start-up and clean-up, counted. On Windows they are
// WSAStartup and WSACleanup; POSIX sockets need neither, but the block socket
// client still starts the library with its first live client and cleans it up
// after its last, so the hook stays observable on both: tests read the counts
// and can make the next start-up fail. Called only on the thread that creates
// and destroys socket clients (the main thread); the counters are atomics so a
// test on another thread may read them.

#include <cstdint>

struct TSocketStartupData {
    std::uint16_t Version = 0;  // the version the library agreed to
};

namespace SocketLibrary {

// Starts the library for the requested version; returns 0 or an error code.
int Startup(std::uint16_t version, TSocketStartupData& data);
void Cleanup();

int StartupCount();
int CleanupCount();
// Makes the next Startup return code (tests only); 0 turns it off.
void FailNextStartup(int code);

// The system's own start-up and clean-up, one file per platform; Startup and
// Cleanup above count around them.
int SystemStartup(std::uint16_t version, TSocketStartupData& data);
void SystemCleanup();

}  // namespace SocketLibrary
