#pragma once
// Brings the workers' synchronised calls (platform/Thread) to the main thread: a
// worker that queued a call posts WM_SYNCHRONIZE to a message-only window of the
// main thread, and its handler runs CheckSynchronize. A posted message is served
// by every message loop, the system's own too (a window being moved, a message
// box), so a call is never stuck behind a loop that is not ours.
//
// At most one wake waits in the queue: a worker posts only when none does, and
// the handler takes the mark before it serves. A Win32 queue hands out posted
// messages before input, paint and timer messages; a loop that serves a wake
// therefore serves what input and painting wait before its next message
// (TApplication does).
//
// Owns its window. Main thread, for the lifetime of every job: created before a
// worker starts, destroyed after the last one has ended.

#include <windows.h>

class TSynchronizeWake {
public:
    explicit TSynchronizeWake(HINSTANCE instance);
    ~TSynchronizeWake();
    TSynchronizeWake(const TSynchronizeWake&) = delete;
    TSynchronizeWake& operator=(const TSynchronizeWake&) = delete;

    // Whether msg is a wake (for the loop that just handled it).
    static bool IsWake(const MSG& msg) noexcept;

private:
    HWND FWindow = nullptr;
};
