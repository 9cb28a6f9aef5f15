// The handoff's lock and condition on Linux: the standard ones.
#include <condition_variable>
#include <mutex>

#include "platform/ThreadHandoff.h"

namespace {

std::mutex lock;
std::condition_variable changed;

}  // namespace

void ThreadHandoff::Lock() noexcept { lock.lock(); }
void ThreadHandoff::Unlock() noexcept { lock.unlock(); }

void ThreadHandoff::Wait() noexcept {
    // The caller holds the lock and keeps holding it afterwards.
    std::unique_lock held(lock, std::adopt_lock);
    changed.wait(held);
    held.release();
}

bool ThreadHandoff::WaitUntil(std::chrono::steady_clock::time_point until) noexcept {
    std::unique_lock held(lock, std::adopt_lock);
    changed.wait_until(held, until);
    held.release();
    return std::chrono::steady_clock::now() < until;
}

void ThreadHandoff::NotifyAll() noexcept { changed.notify_all(); }
