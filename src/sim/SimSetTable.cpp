#include "sim/SimSetTable.h"

#include <chrono>
#include <thread>

namespace {
// How long a holder that looks alive is watched for its close, in steps.
constexpr int CloseChecks = 20;
constexpr std::chrono::milliseconds CloseCheckStep{5};
}  // namespace

bool SimSetTable::Take(std::uint8_t set, Holder holder) {
    for (int check = 1;; ++check) {
        {
            std::lock_guard lock(FLock);
            Holder& current = FHolders[set];
            // The holder's descriptor is still open here: a connection closes it
            // only after ReleaseAll, which needs this lock.
            if (current.Id == 0 || current.Id == holder.Id || SocketApi::PeerClosed(current.Fd)) {
                current = holder;
                return true;
            }
        }
        if (check == CloseChecks) return false;
        std::this_thread::sleep_for(CloseCheckStep);
    }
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
