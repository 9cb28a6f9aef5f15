#pragma once
// Which connection holds which SET. A SET is held from its COP_REQ until the
// connection that took it ends.
//
// Threads: every connection thread asks and changes it, so FLock guards it all.

#include <array>
#include <cstdint>
#include <mutex>

#include "platform/SocketApi.h"

class SimSetTable {
public:
    // A connection: a number unique for the server's life, and its socket, which
    // stays open for as long as the connection may hold a SET.
    struct Holder {
        std::uint64_t Id = 0;  // 0: nobody
        SocketApi::TSocket Fd = SocketApi::NoSocket;
    };

    // Takes set for holder; false when another live connection holds it. A holder
    // whose peer has already closed counts as gone: a client that closes and at
    // once connects again must not find its own SET taken just because the old
    // connection's thread has not yet seen the close. Since that close may still
    // be on its way through a busy machine's network stack, a holder that looks
    // alive is looked at again for a moment before the SET counts as taken.
    bool Take(std::uint8_t set, Holder holder);
    bool Holds(std::uint8_t set, std::uint64_t id) const;
    // Gives back every SET that id holds.
    void ReleaseAll(std::uint64_t id);

private:
    mutable std::mutex FLock;
    std::array<Holder, 256> FHolders{};
};
