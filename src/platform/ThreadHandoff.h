#pragma once
// The one lock and condition on which the main thread's queue of synchronised
// calls and the waits of both sides of a handoff meet (Thread.cpp): the
// standard mutex and condition variable on Linux; on Windows the system's own
// SRWLOCK and CONDITION_VARIABLE, which take and wake without a kernel call
// where nobody waits (the runtime's condition variable made one a handoff).
//
// Threads: any thread; the lock is not recursive and is released by the thread
// that took it. Waits may wake without a NotifyAll: every waiter re-checks its
// own condition.

#include <chrono>

namespace ThreadHandoff {

void Lock() noexcept;
void Unlock() noexcept;
// With the lock held: releases it, sleeps until a NotifyAll (or a spurious
// wake) and takes it again.
void Wait() noexcept;
// The same, given up at until: false when until has passed.
bool WaitUntil(std::chrono::steady_clock::time_point until) noexcept;
// Wakes every thread in Wait or WaitUntil; with the lock held or not.
void NotifyAll() noexcept;

}  // namespace ThreadHandoff

// The lock for std::unique_lock and std::lock_guard.
struct THandoffLock {
    void lock() noexcept { ThreadHandoff::Lock(); }
    void unlock() noexcept { ThreadHandoff::Unlock(); }
};
