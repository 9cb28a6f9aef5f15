#pragma once
// Worker threads and the main thread's queue of synchronised calls.
//
// A TThread is created suspended: no operating-system thread exists before Resume,
// so an object freed without Resume never runs Execute. The object never frees
// itself; its owner destroys it after WaitFor (the destructor waits as well).
//
// Which thread may call what:
//   main thread (the one that ran static initialisation): construction, Resume,
//     Terminate, WaitFor, destruction, CheckSynchronize;
//   the worker (inside Execute): Terminated, Synchronize, QueueCall;
//   any thread: Terminated, Terminate, Finished.

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <thread>
#include <type_traits>

class TObject {
public:
    virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Runs every queued synchronised call on the calling (main) thread, in the order
// they were queued. Returns whether any call was run.
bool CheckSynchronize();

// Installs the function that an event loop wants called, on the worker, whenever a
// call is queued for the main thread (Qt posts itself an event and then runs
// CheckSynchronize). nullptr removes it. Set it before any worker starts.
void SetSynchronizeWakeHook(void (*hook)());

bool IsMainThread();

// A worker that will queue a synchronised call soon and first waits for
// something else (a reply to its request) says so here: a main thread asleep in
// WaitFor then wakes and polls for the call, so its wake-up overlaps the
// worker's wait instead of delaying the call, and it need not spin meanwhile.
// Only a thread that has queued a synchronised call before wakes anyone; costs
// nothing when no main thread sleeps. Any thread.
void SynchronizeSoon() noexcept;

// Lives while the calling worker sleeps in the system for a while (a receive
// whose spin ran out): meanwhile the main thread does not poll for the next
// synchronised call but sleeps as well, so a waiting handoff never spins while
// the worker blocks. Any thread.
class TWorkerSleeps {
public:
    TWorkerSleeps() noexcept;
    ~TWorkerSleeps();
    TWorkerSleeps(const TWorkerSleeps&) = delete;
    TWorkerSleeps& operator=(const TWorkerSleeps&) = delete;
};

namespace ThreadDetail {
// One call queued for the main thread: on the stack of the worker that waits
// for it (Synchronize), or a thread's own for the call it does not wait for
// (QueueCall). Linked and unlinked under the queue's lock only.
struct TSyncRequest {
    void (*Fn)(void*) = nullptr;
    void* Context = nullptr;
    std::exception_ptr Error;
    std::atomic<bool> Done{false};
    bool Async = false;   // QueueCall's: nobody waits, nothing is rethrown
    bool Queued = false;  // an async call in the queue, not yet taken to run
    TSyncRequest* Next = nullptr;
};
}  // namespace ThreadDetail

class TThread : public TObject {
public:
    TThread();
    ~TThread() override;
    TThread(const TThread&) = delete;
    TThread& operator=(const TThread&) = delete;

    // Starts the worker; later calls do nothing.
    void Resume();
    void Terminate() noexcept { FTerminated.store(true, std::memory_order_release); }
    bool Terminated() const noexcept { return FTerminated.load(std::memory_order_acquire); }
    // Returns once the worker has ended (at once if it never started). On the main
    // thread it keeps serving synchronised calls while it waits, so a worker that
    // is inside Synchronize can still finish.
    void WaitFor();
    // The same wait, given up after bound: true when the worker has ended, false
    // when it still runs. Lets a waiter on the main thread also watch a deadline
    // or a signal between waits.
    bool WaitFor(std::chrono::milliseconds bound);
    bool Started() const noexcept { return FStarted; }
    bool Finished() const noexcept { return FFinished.load(std::memory_order_acquire); }

protected:
    virtual void Execute() = 0;

    // Runs method on the main thread and returns when it has run there; an
    // exception thrown by method is rethrown here. Called on the main thread it
    // simply runs method. Allocates nothing.
    template <class F>
    void Synchronize(F&& method) {
        using Fn = std::remove_reference_t<F>;
        SynchronizeCall([](void* m) { (*static_cast<Fn*>(m))(); }, &method);
    }

    // Queues fn(context) for the main thread and returns at once, for a
    // worker that must not wait for a main thread busy with other work (a
    // status only the newest of which counts). The main thread runs it when
    // it next serves the queue, as it serves Synchronize's calls (WaitFor
    // returns only after a call queued before the worker's end ran). One call
    // of a thread is queued at a time: while it waits, QueueCall does nothing,
    // so fn should look for the newest state when it runs; once it was taken
    // to run, the next QueueCall queues it again. What fn throws is dropped.
    // Allocates nothing; costs no system call while a wake is on its way.
    void QueueCall(void (*fn)(void*), void* context);

private:
    void SynchronizeCall(void (*fn)(void*), void* context);
    void ThreadProc();
    bool WaitUntil(const std::chrono::steady_clock::time_point* until);

    std::thread FHandle;            // main thread only
    bool FStarted = false;          // main thread only
    std::atomic<bool> FTerminated{false};  // set by the main thread, read by the worker
    std::atomic<bool> FFinished{false};    // set by the worker as its last act
    ThreadDetail::TSyncRequest FQueued;    // QueueCall's; in the queue under its lock
};
