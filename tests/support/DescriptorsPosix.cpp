#include "Descriptors.h"

#include <unistd.h>

#include <filesystem>
#include <string>

namespace {

int CountDescriptors(bool socketsOnly) {
    int count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        char target[256];
        const ssize_t length = ::readlink(entry.path().c_str(), target, sizeof target - 1);
        if (length < 0) continue;  // the iterator's own descriptor, already closed
        if (!socketsOnly || std::string(target, static_cast<std::size_t>(length)).starts_with("socket:"))
            ++count;
    }
    return count;
}

}  // namespace

int OpenSockets() { return CountDescriptors(true); }
int OpenDescriptors() { return CountDescriptors(false); }
