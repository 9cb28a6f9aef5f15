#include "SystemCodes.h"

#include <cerrno>

namespace SystemCodes {

std::uint32_t Refused() { return ECONNREFUSED; }
std::uint32_t NoSuchFolder() { return ENOENT; }

}  // namespace SystemCodes
