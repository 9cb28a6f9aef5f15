#include "sim/SimSetTable.h"

bool SimSetTable::Take(std::uint8_t set, Holder holder) {
    std::lock_guard lock(FLock);
    Holder& current = FHolders[set];
    // The holder's descriptor is still open here: a connection closes it only
    // after ReleaseAll, which needs this lock.
    if (current.Id != 0 && current.Id != holder.Id && !SocketApi::PeerClosed(current.Fd)) return false;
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
