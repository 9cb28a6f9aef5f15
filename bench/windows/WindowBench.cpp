// readekl-bench-window.exe: the Win32 window's read, for `make bench-windows`.
// Shows the main window, presses "Read EKL" (the fixed endpoint 127.0.0.1:4999,
// a journal whose last line is unique), and prints one line of figures:
//
//   dialog=S    from the click to the progress dialog's end (the job's end and
//               the fill's first slice)
//   complete=S  from the click to Memo1 holding every line, the status saying
//               "N lines read"
//   fill=S      the difference: what the operator waits for after the job
//   find=S      Find Next of the last line's text from the top (the worst-placed
//               match) until it is selected
//   search=S    of it, the search alone (window/FindText over the text read)
//   save=S      Save of the lines read into a file (UTF-8), as the window runs
//               it on its thread
//   gap=S       the longest the window's thread took to answer a message sent
//               from another thread every 20 ms, from the click to the text
//               complete: the most the window was frozen
//   private=MiB working=MiB peak=MiB  the process's private bytes (its
//               commit charge) and working set after the read, and the peak
//               working set
//   lines=N memo=UNITS
//
// Run under wine on an X server (the script gives it one). Main thread only.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

#include "win32/Application.h"
#include "win32/Main.h"
#include "window/FindText.h"
#include "window/JournalSave.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Serves messages until done() holds or bound passes; whether it held.
template <class Done>
bool Serve(Done done, std::chrono::seconds bound) {
    const auto until = Clock::now() + bound;
    while (!done()) {
        if (Clock::now() > until) return false;
        MSG msg;
        while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) HandleMessage(msg);
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    return true;
}

double MiB(SIZE_T bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

// Asks window every 20 ms from a thread of its own how long its thread takes
// to answer (a sent message runs as soon as the thread looks at its queue),
// until stopped; the longest answer is the most the window was frozen.
class TAnswerWatch {
public:
    explicit TAnswerWatch(HWND window)
        : FThread([this, window] {
              while (!FStop.load()) {
                  const auto asked = Clock::now();
                  DWORD_PTR result = 0;
                  ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
                  if (!FStop.load()) FLongest = std::max(FLongest, Clock::now() - asked);
                  ::Sleep(20);
              }
              FDone.store(true);
          }) {}
    // The longest answer; stops the watch, answering its last question.
    double Stop() {
        FStop.store(true);
        while (!FDone.load()) {
            MSG msg;
            while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) HandleMessage(msg);
            ::Sleep(1);
        }
        FThread.join();
        return std::chrono::duration<double>(FLongest).count();
    }

private:
    std::atomic<bool> FStop{false}, FDone{false};
    Clock::duration FLongest{};  // the watch's thread's until Stop joins it
    std::thread FThread;
};

}  // namespace

int wmain() {
    TApplication application(::GetModuleHandleW(nullptr));
    TfmMain form;
    fmMain = &form;
    form.Show(SW_SHOWNORMAL);
    TApplication::SetMainForm(form.Handle);
    Serve([] { return false; }, std::chrono::seconds(0));

    const auto clicked = Clock::now();
    TAnswerWatch watch(form.Handle);
    // The click as the button sends it; its handler returns once the dialog has gone.
    ::SendMessageW(form.Handle, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(form.btnReadEKL), BN_CLICKED),
                   reinterpret_cast<LPARAM>(form.btnReadEKL));
    const double dialog = Since(clicked);
    const TStringList& lines = form.State().ShownLines();
    if (lines.Count() == 0) {
        std::fprintf(stderr, "readekl-bench-window: nothing read (%ls)\n",
                     reinterpret_cast<const wchar_t*>(std::u16string(form.State().Status()).c_str()));
        return 1;
    }
    const std::u16string text = MemoText(lines);
    const auto whole = static_cast<int>(text.size());
    if (!Serve([&] { return !form.Filling() && ::GetWindowTextLengthW(form.Memo1) == whole; }, std::chrono::seconds(1800))) {
        std::fprintf(stderr, "readekl-bench-window: the fill did not end\n");
        return 1;
    }
    const double complete = Since(clicked);
    const double gap = watch.Stop();

    PROCESS_MEMORY_COUNTERS_EX memory{};
    memory.cb = sizeof memory;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&memory), sizeof memory);

    // Find: the last line's text, from the top, through the Find dialog.
    const std::size_t lastStart = text.rfind(u"\r\n", text.size() - 3) + 2;
    const std::wstring needle(text.begin() + static_cast<std::ptrdiff_t>(lastStart), text.end() - 2);
    ::SendMessageW(form.Memo1, EM_SETSEL, 0, 0);
    ::SendMessageW(form.Handle, WM_COMMAND, CommandId(TWindowCommand::Find), 0);
    HWND find = nullptr;
    Serve([&] { return (find = ::FindWindowW(L"#32770", L"Find")) != nullptr; }, std::chrono::seconds(30));
    if (!find) {
        std::fprintf(stderr, "readekl-bench-window: no Find dialog\n");
        return 1;
    }
    ::SetDlgItemTextW(find, 0x480, needle.c_str());  // edt1, the text to find
    const auto asked = Clock::now();
    ::SendMessageW(find, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(find, IDOK)));
    DWORD from = 0, to = 0;
    const bool found = Serve(
        [&] {
            ::SendMessageW(form.Memo1, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
            return from == lastStart;
        },
        std::chrono::seconds(120));
    const double findSeconds = Since(asked);
    if (!found) {
        std::fprintf(stderr, "readekl-bench-window: Find did not select the last line\n");
        return 1;
    }
    const auto searched = Clock::now();
    const auto place = FindNextPlace(text, std::u16string(needle.begin(), needle.end()), 0, 0, true);
    const double search = Since(searched);
    if (!place || place->At != lastStart) {
        std::fprintf(stderr, "readekl-bench-window: the search did not find the last line\n");
        return 1;
    }
    wchar_t folder[MAX_PATH + 1] = L"", file[MAX_PATH + 1] = L"";
    ::GetTempPathW(MAX_PATH + 1, folder);
    ::GetTempFileNameW(folder, L"ekl", 0, file);
    std::string path;
    for (const wchar_t* c = file; *c; ++c) path += static_cast<char>(*c);  // the temporary folder's name is ASCII here
    const auto saving = Clock::now();
    SaveJournal(path, lines, TJournalEncoding::Utf8, "\r\n");
    const double save = Since(saving);
    ::DeleteFileW(file);
    std::printf("dialog=%.3f complete=%.3f fill=%.3f find=%.3f search=%.3f save=%.3f gap=%.3f private=%.1f "
                "working=%.1f peak=%.1f lines=%zu memo=%d\n",
                dialog, complete, complete - dialog, findSeconds, search, save, gap, MiB(memory.PagefileUsage),
                MiB(memory.WorkingSetSize), MiB(memory.PeakWorkingSetSize), lines.Count(), whole);
    ::SendMessageW(find, WM_CLOSE, 0, 0);
    ::DestroyWindow(form.Handle);
    fmMain = nullptr;
    return 0;
}
