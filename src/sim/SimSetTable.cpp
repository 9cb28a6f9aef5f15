#include "sim/SimSetTable.h"

#include <poll.h>

namespace {

// Whether the peer of fd has closed its side (or the socket failed); never waits.
bool PeerGone(int fd) {
    pollfd entry{fd, POLLRDHUP, 0};
    return ::poll(&entry, 1, 0) > 0 && (entry.revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0;
}

}  // namespace

bool SimSetTable::Take(std::uint8_t set, Holder holder) {
    std::lock_guard lock(FLock);
    Holder& current = FHolders[set];
    // The holder's descriptor is still open here: a connection closes it only
    // after ReleaseAll, which needs this lock.
    if (current.Id != 0 && current.Id != holder.Id && !PeerGone(current.Fd)) return false;
    current = holder;
    return true;
}

bool SimSetTable::Holds(std::uint8_t set, std::uint64_t id) const {
    std::lock_guard lock(FLock);
    return FHolders[set].Id == id;
}

void SimSetTable::ReleaseAll(std::uint64_t id) {
    std::lock_guard lock(FLock);
    for (Holder& holder : FHolders)
        if (holder.Id == id) holder = Holder{};
}
