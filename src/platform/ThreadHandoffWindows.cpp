// The handoff's lock and condition on Windows: an SRW lock in exclusive mode
// and a condition variable, both initialised statically (SRWLOCK_INIT,
// CONDITION_VARIABLE_INIT), so they are ready before any constructor runs.
#include <windows.h>

#include "platform/ThreadHandoff.h"

namespace {

SRWLOCK lock = SRWLOCK_INIT;
CONDITION_VARIABLE changed = CONDITION_VARIABLE_INIT;

}  // namespace

void ThreadHandoff::Lock() noexcept { ::AcquireSRWLockExclusive(&lock); }
void ThreadHandoff::Unlock() noexcept { ::ReleaseSRWLockExclusive(&lock); }

void ThreadHandoff::Wait() noexcept {
    // Flags 0: the lock is held in exclusive mode. Without a time-out it fails
    // for no reason the documentation gives; a spurious wake is the caller's to
    // re-check in any case.
    ::SleepConditionVariableSRW(&changed, &lock, INFINITE, 0);
}

bool ThreadHandoff::WaitUntil(std::chrono::steady_clock::time_point until) noexcept {
    const auto left = until - std::chrono::steady_clock::now();
    if (left <= std::chrono::steady_clock::duration::zero()) return false;
    // Rounded up, so that a wait does not end just before until and spin; below
    // INFINITE, which would never end.
    const auto ms = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    const DWORD wait = ms >= static_cast<long long>(INFINITE) ? INFINITE - 1 : static_cast<DWORD>(ms);
    ::SleepConditionVariableSRW(&changed, &lock, wait, 0);
    return std::chrono::steady_clock::now() < until;
}

void ThreadHandoff::NotifyAll() noexcept { ::WakeAllConditionVariable(&changed); }
