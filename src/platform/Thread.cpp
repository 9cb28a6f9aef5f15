#include "platform/Thread.h"

#include <mutex>

#include "platform/ThreadHandoff.h"

namespace {

// One queued call. A synchronised one lives on the stack of the worker that
// waits for it; once Done is set the main thread touches it no more. An async
// one is its thread's: WaitFor on the main thread serves it, and the thread's
// end takes it out of the queue if nobody did.
using SyncRequest = ThreadDetail::TSyncRequest;

// The queue, the finish flags of threads and the wait of both sides meet on
// this one lock and condition (ThreadHandoff: the system's own on Windows):
// few threads, few calls, and every waiter re-checks its own condition.
THandoffLock queueLock;
SyncRequest* queueHead = nullptr;
SyncRequest* queueTail = nullptr;
std::atomic<void (*)()> wakeHook{nullptr};

// A handoff costs two thread wake-ups when both sides block at once; a worker
// that reports a status per request would pay them every request. So each side
// first polls a short while: the worker for its call to be served, the main
// thread for the next call (in CheckSynchronize after it served one; in WaitFor
// once the worker said that its call comes soon). queuePending mirrors
// queueHead != nullptr for that lock-free poll. While mainPolling is set, a
// worker needs no wake hook: the main thread sees its call by polling. Both are
// sequentially consistent: a worker stores queuePending then reads mainPolling,
// the main thread stores mainPolling then reads queuePending, so at least one of
// them sees the other and no call is left unwoken.
std::atomic<bool> queuePending{false};
std::atomic<bool> mainPolling{false};
// A main thread that waits in WaitFor sleeps between calls rather than polling
// for the next one; a worker that will call soon wakes it ahead (SynchronizeSoon)
// by setting callSoon under queueLock. mainWaiting (set under queueLock while the
// main thread sleeps there) spares the lock when nobody sleeps; a wake missed by
// that unlocked look only makes the call wake the main thread itself.
bool callSoon = false;
std::atomic<bool> mainWaiting{false};
// Whether this worker has queued a call: only one that does is said to call soon.
thread_local bool callsMain = false;
// Workers inside a TWorkerSleeps: while one sleeps, its next call is far off, and
// the main thread's poll for it ends.
std::atomic<int> workersSleeping{0};
// 50 us covers a round trip to a local server, so a worker that reports a
// status per request rarely needs the slower blocking handoff (the README has
// the figures).
constexpr auto Spin = std::chrono::microseconds(50);
// How long CheckSynchronize keeps serving a burst of calls before it hands
// control back to its event loop.
constexpr auto BurstBudget = std::chrono::milliseconds(2);

const std::thread::id mainThreadId = std::this_thread::get_id();

inline void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

// Polls ready() for at most Spin; whether it came true.
template <class P>
bool SpinUntil(P ready) {
    if (ready()) return true;
    const auto until = std::chrono::steady_clock::now() + Spin;
    for (unsigned i = 1;; ++i) {
        CpuRelax();
        if (ready()) return true;
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) return false;
    }
}

// Takes the first queued call, or nullptr; queueLock must be held.
SyncRequest* PopRequest() {
    SyncRequest* r = queueHead;
    if (r) {
        queueHead = r->Next;
        r->Next = nullptr;
        // Taken to run: a QueueCall from now on queues it again, so a state
        // that changes while it runs is not left unshown.
        r->Queued = false;
        if (!queueHead) {
            queueTail = nullptr;
            queuePending.store(false);
        }
    }
    return r;
}

// Appends r to the queue; queueLock must be held.
void PushRequest(SyncRequest* r) {
    if (queueTail) queueTail->Next = r;
    else queueHead = r;
    queueTail = r;
    queuePending.store(true);
}

// Runs r with the lock released and marks it done; lock is held on entry and exit.
void Serve(SyncRequest* r, std::unique_lock<THandoffLock>& lock) {
    // Taken under the lock: an async call may be queued again while it runs.
    void (*fn)(void*) = r->Fn;
    void* context = r->Context;
    const bool async = r->Async;
    lock.unlock();
    std::exception_ptr error;
    try {
        fn(context);
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    if (async) return;
    r->Error = error;
    r->Done.store(true, std::memory_order_release);
    ThreadHandoff::NotifyAll();
}

// Serves every queued call; whether there was one. lock holds queueLock.
bool ServeQueued(std::unique_lock<THandoffLock>& lock) {
    bool ran = false;
    while (SyncRequest* r = PopRequest()) {
        Serve(r, lock);
        ran = true;
    }
    return ran;
}

bool ServeQueued() {
    std::unique_lock lock(queueLock);
    return ServeQueued(lock);
}

// Polls, as the main thread, until a call is queued or stop() holds, or the spin
// runs out. Whether a call is queued.
template <class P>
bool PollForCall(P stop) {
    mainPolling.store(true);
    SpinUntil([&] {
        return queuePending.load(std::memory_order_relaxed) || stop() ||
               workersSleeping.load(std::memory_order_relaxed) > 0;
    });
    mainPolling.store(false);
    return queuePending.load();
}

}  // namespace

TWorkerSleeps::TWorkerSleeps() noexcept { workersSleeping.fetch_add(1, std::memory_order_relaxed); }
TWorkerSleeps::~TWorkerSleeps() { workersSleeping.fetch_sub(1, std::memory_order_relaxed); }

void SynchronizeSoon() noexcept {
    if (!callsMain || !mainWaiting.load()) return;
    {
        std::lock_guard lock(queueLock);
        callSoon = true;
    }
    ThreadHandoff::NotifyAll();
}

bool IsMainThread() { return std::this_thread::get_id() == mainThreadId; }

void SetSynchronizeWakeHook(void (*hook)()) { wakeHook.store(hook); }

bool CheckSynchronize() {
    if (!ServeQueued()) return false;
    // A worker that just had a call served often queues the next one soon.
    const auto until = std::chrono::steady_clock::now() + BurstBudget;
    while (PollForCall([] { return false; })) {
        ServeQueued();
        if (std::chrono::steady_clock::now() >= until) break;
    }
    // A call queued while this thread was polling skipped the wake hook.
    while (queuePending.load()) ServeQueued();
    return true;
}

TThread::TThread() = default;

TThread::~TThread() {
    // The object outlives its worker: never destroy what a running Execute uses.
    WaitFor();
    // Nor a call of its own still queued: a WaitFor off the main thread serves
    // none, and the queue must not keep what is gone.
    std::lock_guard lock(queueLock);
    if (!FQueued.Queued) return;
    SyncRequest* before = nullptr;
    for (SyncRequest* r = queueHead; r != &FQueued; r = r->Next) before = r;
    (before ? before->Next : queueHead) = FQueued.Next;
    if (queueTail == &FQueued) queueTail = before;
    if (!queueHead) queuePending.store(false);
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
    ThreadHandoff::NotifyAll();
}

void TThread::WaitFor() { WaitUntil(nullptr); }

bool TThread::WaitFor(std::chrono::milliseconds bound) {
    const auto until = std::chrono::steady_clock::now() + bound;
    return WaitUntil(&until);
}

// Waits for the worker's end, forever when until is null; serves queued calls
// meanwhile when called on the main thread. ThreadProc notifies the handoff's
// condition under queueLock, so the wait on another thread sees the end too.
bool TThread::WaitUntil(const std::chrono::steady_clock::time_point* until) {
    if (!FStarted) return true;
    {
        std::unique_lock lock(queueLock);
        const bool serve = IsMainThread();
        for (;;) {
            const bool ran = serve && ServeQueued(lock);
            if (FFinished.load(std::memory_order_acquire)) break;
            if (ran && until && std::chrono::steady_clock::now() >= *until) return false;
            if (serve && callSoon) {
                // A worker said its call comes soon: poll for it.
                callSoon = false;
                lock.unlock();
                PollForCall([this] { return FFinished.load(std::memory_order_acquire); });
                lock.lock();
                continue;
            }
            if (serve) mainWaiting.store(true);
            bool timedOut = false;
            if (!until) ThreadHandoff::Wait();
            else timedOut = !ThreadHandoff::WaitUntil(*until);
            if (serve) mainWaiting.store(false);
            if (timedOut && !FFinished.load(std::memory_order_acquire) && !(serve && (queueHead || callSoon)))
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
    callsMain = true;
    SyncRequest request;
    request.Fn = fn;
    request.Context = context;
    {
        std::unique_lock lock(queueLock);
        PushRequest(&request);
        ThreadHandoff::NotifyAll();
    }
    if (!mainPolling.load())
        if (auto hook = wakeHook.load()) hook();
    if (!SpinUntil([&] { return request.Done.load(std::memory_order_acquire); })) {
        const std::lock_guard lock(queueLock);
        while (!request.Done.load(std::memory_order_acquire)) ThreadHandoff::Wait();
    }
    if (request.Error) std::rethrow_exception(request.Error);
}

void TThread::QueueCall(void (*fn)(void*), void* context) {
    if (IsMainThread()) {
        try {
            fn(context);
        } catch (...) {
        }
        return;
    }
    {
        std::lock_guard lock(queueLock);
        if (FQueued.Queued) return;  // on its way: it will show the newest state
        FQueued.Fn = fn;
        FQueued.Context = context;
        FQueued.Async = true;
        FQueued.Queued = true;
        PushRequest(&FQueued);
        ThreadHandoff::NotifyAll();
    }
    if (!mainPolling.load())
        if (auto hook = wakeHook.load()) hook();
}
