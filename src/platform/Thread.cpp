#include "platform/Thread.h"

#include <condition_variable>
#include <mutex>

namespace {

// One queued call. It lives on the stack of the worker that waits for it.
struct SyncRequest {
    void (*Fn)(void*);
    void* Context;
    std::exception_ptr Error;
    bool Done = false;
    SyncRequest* Next = nullptr;
};

// The queue, the finish flags of threads and the wait of both sides meet on
// this one lock and condition: few threads, few calls, and every waiter
// re-checks its own condition.
std::mutex queueLock;
std::condition_variable queueChanged;
SyncRequest* queueHead = nullptr;
SyncRequest* queueTail = nullptr;
std::atomic<void (*)()> wakeHook{nullptr};

const std::thread::id mainThreadId = std::this_thread::get_id();

// Takes the first queued call, or nullptr; queueLock must be held.
SyncRequest* PopRequest() {
    SyncRequest* r = queueHead;
    if (r) {
        queueHead = r->Next;
        if (!queueHead) queueTail = nullptr;
    }
    return r;
}

// Runs r with the lock released and marks it done; lock is held on entry and exit.
void Serve(SyncRequest* r, std::unique_lock<std::mutex>& lock) {
    lock.unlock();
    try {
        r->Fn(r->Context);
    } catch (...) {
        r->Error = std::current_exception();
    }
    lock.lock();
    r->Done = true;
    queueChanged.notify_all();
}

}  // namespace

bool IsMainThread() { return std::this_thread::get_id() == mainThreadId; }

void SetSynchronizeWakeHook(void (*hook)()) { wakeHook.store(hook); }

bool CheckSynchronize() {
    std::unique_lock lock(queueLock);
    bool ran = false;
    while (SyncRequest* r = PopRequest()) {
        Serve(r, lock);
        ran = true;
    }
    return ran;
}

TThread::TThread() = default;

TThread::~TThread() {
    // The object outlives its worker: never destroy what a running Execute uses.
    WaitFor();
}

void TThread::Resume() {
    if (FStarted) return;
    FStarted = true;
    FHandle = std::thread(&TThread::ThreadProc, this);
}

void TThread::ThreadProc() {
    try {
        Execute();
    } catch (...) {
        // Jobs capture their own failures; nothing may escape a worker.
    }
    std::lock_guard lock(queueLock);
    FFinished.store(true, std::memory_order_release);
    queueChanged.notify_all();
}

void TThread::WaitFor() { WaitUntil(nullptr); }

bool TThread::WaitFor(std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    return WaitUntil(&until);
}

// Waits for the worker's end, forever when until is null; serves queued calls
// meanwhile when called on the main thread. ThreadProc notifies queueChanged under
// queueLock, so the wait on another thread sees the end too.
bool TThread::WaitUntil(const std::chrono::steady_clock::time_point* until) {
    if (!FStarted) return true;
    {
        std::unique_lock lock(queueLock);
        const bool serve = IsMainThread();
        for (;;) {
            if (serve)
                while (SyncRequest* r = PopRequest()) Serve(r, lock);
            if (FFinished.load(std::memory_order_acquire)) break;
            if (!until) queueChanged.wait(lock);
            else if (queueChanged.wait_until(lock, *until) == std::cv_status::timeout &&
                     !FFinished.load(std::memory_order_acquire))
                return false;
        }
    }
    if (FHandle.joinable()) FHandle.join();
    return true;
}

void TThread::SynchronizeCall(void (*fn)(void*), void* context) {
    if (IsMainThread()) {
        fn(context);
        return;
    }
    SyncRequest request{fn, context, nullptr};
    {
        std::unique_lock lock(queueLock);
        if (queueTail) queueTail->Next = &request;
        else queueHead = &request;
        queueTail = &request;
        queueChanged.notify_all();
    }
    if (auto hook = wakeHook.load()) hook();
    {
        std::unique_lock lock(queueLock);
        queueChanged.wait(lock, [&] { return request.Done; });
    }
    if (request.Error) std::rethrow_exception(request.Error);
}
