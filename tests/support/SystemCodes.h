#pragma once
// The system's codes that tests expect in messages, one implementation file per
// system: a test builds the expected text from the code and the platform's own
// text for it (SocketApi::ErrorText).

#include <cstdint>

namespace SystemCodes {

// A connect to a port where nothing listens.
std::uint32_t Refused();
// A file made in a folder that does not exist.
std::uint32_t NoSuchFolder();

}  // namespace SystemCodes
