#include "SystemCodes.h"

#include <winsock2.h>

namespace SystemCodes {

std::uint32_t Refused() { return WSAECONNREFUSED; }
std::uint32_t NoSuchFolder() { return ERROR_PATH_NOT_FOUND; }

}  // namespace SystemCodes
