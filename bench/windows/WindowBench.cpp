// readekl-bench-window.exe FOLDER: the Win32 window's read, and what a
// technician does next, for `make bench-windows`. Shows the main window,
// presses "Read EKL" (the fixed endpoint 127.0.0.1:4999, a journal whose last
// line is unique), then Find of the last line from the top (Ctrl+F, the
// dialog's Find Next), F3 and Shift+F3 (each goes round the whole journal to
// the same place), Save EKL as into FOLDER and Archive EKL into FOLDER (which
// clears the server's journal: one run a server), the dialogs answered by a
// timer. Prints one line of figures, each step NAME with
//
//   NAME_s=S         its seconds
//   NAME_freeze_s=S  the longest the window's thread took to answer a message
//                    sent from another thread every 20 ms meanwhile: the most
//                    the window was frozen
//   NAME_peak_mib=M  the working set's peak meanwhile, sampled every 2 ms
//
// Save's and Archive's time and freezes count from the file dialog's OK: the
// system's dialog takes its own while it opens (some 2 s under wine, each time).
//
// for read (the click to Memo1 holding every line, the status saying "N lines
// read" and Ctrl+End reaching the last line), find, f3, shift_f3, save and
// archive; and before_mib and after_mib, the working set before the click and
// after the read (what the read holds: their difference), dialog_s (the click
// to the dialog's end), lines=N memo=UNITS.
//
// Run under wine on an X server (the script gives it one). Main thread only,
// but for the two watches' threads.
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>

#include "win32/Application.h"
#include "win32/Main.h"
#include "window/DisplayText.h"

namespace {

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "readekl-bench-window: %s\n", what);
    std::exit(1);
}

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

double WorkingSetMiB() {
    PROCESS_MEMORY_COUNTERS memory{};
    memory.cb = sizeof memory;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &memory, sizeof memory);
    return static_cast<double>(memory.WorkingSetSize) / (1024.0 * 1024.0);
}

// A thread that runs look every period until stopped; Reset and the figure it
// keeps are the caller's, under the atomics.
class TWatch {
public:
    template <class Look>
    TWatch(std::chrono::milliseconds period, Look look)
        : FThread([this, period, look] {
              while (!FStop.load()) {
                  look();
                  std::this_thread::sleep_for(period);
              }
          }) {}
    ~TWatch() {
        FStop.store(true);
        FThread.join();
    }

private:
    std::atomic<bool> FStop{false};
    std::thread FThread;
};

// The longest of a figure since Reset, kept by a watch's thread.
struct TLongest {
    std::atomic<double> Value{0};
    void Reset() { Value.store(0); }
    void Offer(double v) {
        for (double seen = Value.load(); v > seen && !Value.compare_exchange_weak(seen, v);) {
        }
    }
};

// Where a step's figures start: its start, or the file dialog's OK; a clock's
// count, set on the main thread and read by the freeze watch.
std::atomic<Clock::rep> StepFrom{0};

// Answers this thread's dialogs as they show: the file dialogs take File and
// OK, a question Yes, a box OK; the Find dialog is left alone.
struct TDialogAnswers {
    static inline std::wstring File;
    static inline HWND Find = nullptr;
    static inline int Boxes = 0;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
        for (HWND dialog = ::FindWindowExW(nullptr, nullptr, L"#32770", nullptr); dialog;
             dialog = ::FindWindowExW(nullptr, dialog, L"#32770", nullptr)) {
            if (dialog == Find || !::IsWindowVisible(dialog) || !::IsWindowEnabled(dialog)) continue;
            wchar_t title[64] = L"";
            ::GetWindowTextW(dialog, title, 64);
            int answer = IDOK;
            if (std::wstring(title) == L"Save EKL as" || std::wstring(title) == L"Archive EKL") {
                // The file name box: cmb13 in the Explorer-style dialog, edt1 in the old one.
                for (const int box : {0x47c, 0x480}) ::SetDlgItemTextW(dialog, box, File.c_str());
                StepFrom.store(Clock::now().time_since_epoch().count());
            } else {
                ++Boxes;
                if (::GetDlgItem(dialog, IDYES)) answer = IDYES;
            }
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(answer, BN_CLICKED),
                           reinterpret_cast<LPARAM>(::GetDlgItem(dialog, answer)));
            return;
        }
    }
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 2) Fail("usage: readekl-bench-window.exe FOLDER");
    const std::wstring folder = argv[1];
    TApplication application(::GetModuleHandleW(nullptr));
    TfmMain form;
    fmMain = &form;
    form.Show(SW_SHOWNORMAL);
    TApplication::SetMainForm(form.Handle);
    Serve([] { return false; }, std::chrono::seconds(1));

    TLongest freeze, peak;
    const HWND window = form.Handle;
    TWatch answers(std::chrono::milliseconds(20), [&] {
        const auto asked = Clock::now();
        DWORD_PTR result = 0;
        ::SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &result);
        // Only what was asked within the step: a freeze before it is not the step's.
        if (asked.time_since_epoch().count() >= StepFrom.load()) freeze.Offer(Since(asked));
    });
    TWatch memory(std::chrono::milliseconds(2), [&] { peak.Offer(WorkingSetMiB()); });
    const auto step = [&](const char* name, const std::function<void()>& run) {
        std::fprintf(stderr, "readekl-bench-window: %s\n", name);  // where a failure stopped it
        Serve([] { return false; }, std::chrono::seconds(0));
        StepFrom.store(Clock::now().time_since_epoch().count());
        freeze.Reset();
        peak.Reset();
        peak.Offer(WorkingSetMiB());
        run();
        const double seconds = Since(Clock::time_point(Clock::duration(StepFrom.load())));
        // The watches' last looks at the step.
        Serve([] { return false; }, std::chrono::seconds(0));
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
        Serve([] { return false; }, std::chrono::seconds(0));
        std::printf("%s_s=%.3f %s_freeze_s=%.3f %s_peak_mib=%.1f ", name, seconds, name, freeze.Value.load(), name,
                    peak.Value.load());
    };

    const double before = WorkingSetMiB();
    double dialog = 0;
    std::size_t whole = 0;
    step("read", [&] {
        const auto clicked = Clock::now();
        // The click as the button sends it; its handler returns once the dialog has gone.
        ::SendMessageW(form.Handle, WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(form.btnReadEKL), BN_CLICKED),
                       reinterpret_cast<LPARAM>(form.btnReadEKL));
        dialog = Since(clicked);
        const TStringList& lines = form.State().ShownLines();
        if (lines.Count() == 0) Fail("nothing read");
        whole = JournalTextSize(lines, {.Line = u"\r\n"});
        const std::wstring done = std::to_wstring(lines.Count()) + L" lines read";
        const bool shown = Serve(
            [&] {
                wchar_t status[128] = L"";
                ::GetWindowTextW(form.lblStatus, status, 128);
                std::wstring said(status);
                said.erase(std::remove(said.begin(), said.end(), L','), said.end());
                return static_cast<std::size_t>(::GetWindowTextLengthW(form.Memo1)) == whole && said == done;
            },
            std::chrono::seconds(1800));
        if (!shown) Fail("the text or the status did not come");
        // The journal's end reachable: Ctrl+End puts the caret there, its row in view.
        ::SetFocus(form.Memo1);
        BYTE keys[256] = {};
        ::GetKeyboardState(keys);
        keys[VK_CONTROL] = 0x80;
        ::SetKeyboardState(keys);
        ::SendMessageW(form.Memo1, WM_KEYDOWN, VK_END, 0);
        keys[VK_CONTROL] = 0;
        ::SetKeyboardState(keys);
        DWORD from = 0, to = 0;
        ::SendMessageW(form.Memo1, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        const auto last = ::SendMessageW(form.Memo1, EM_GETLINECOUNT, 0, 0) - 1;
        const auto top = ::SendMessageW(form.Memo1, EM_GETFIRSTVISIBLELINE, 0, 0);
        if (from != whole || top > last || top < last - 100) Fail("Ctrl+End did not reach the journal's end");
        ::UpdateWindow(form.Memo1);
    });
    const double after = WorkingSetMiB();

    // Find: the last line's text from the top, through the Find dialog.
    const TStringList& lines = form.State().ShownLines();
    const std::u16string last = WideDisplayText(lines[lines.Count() - 1]);
    const std::size_t lastStart = whole - 2 - last.size();
    ::SendMessageW(form.Memo1, EM_SETSEL, 0, 0);
    ::SendMessageW(form.Handle, WM_COMMAND, CommandId(TWindowCommand::Find), 0);
    HWND find = nullptr;
    Serve([&] { return (find = ::FindWindowW(L"#32770", L"Find")) != nullptr; }, std::chrono::seconds(30));
    if (!find) Fail("no Find dialog");
    ::SetDlgItemTextW(find, 0x480, reinterpret_cast<const wchar_t*>(last.c_str()));  // edt1, the text to find
    const auto selected = [&] {
        DWORD from = 0, to = 0;
        ::SendMessageW(form.Memo1, EM_GETSEL, reinterpret_cast<WPARAM>(&from), reinterpret_cast<LPARAM>(&to));
        return from == lastStart && to == lastStart + last.size();
    };
    step("find", [&] {
        ::SendMessageW(find, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(find, IDOK)));
        if (!Serve(selected, std::chrono::seconds(120))) Fail("Find did not select the last line");
    });
    ::SendMessageW(find, WM_CLOSE, 0, 0);
    step("f3", [&] { form.FindNext(true); });
    step("shift_f3", [&] { form.FindNext(false); });
    if (!selected()) Fail("F3 or Shift+F3 did not come back to the last line");

    TDialogAnswers::Find = find;
    const UINT_PTR timer = ::SetTimer(nullptr, 0, 20, &TDialogAnswers::Tick);
    TDialogAnswers::File = folder + L"\\bench-save.txt";
    ::DeleteFileW(TDialogAnswers::File.c_str());
    step("save", [&] { form.SaveEKLAsClick(); });
    if (form.State().Status().find(u"saved into") == std::u16string::npos) Fail("Save did not save");
    ::DeleteFileW(TDialogAnswers::File.c_str());
    TDialogAnswers::File = folder + L"\\bench-archive.txt";
    ::DeleteFileW(TDialogAnswers::File.c_str());
    step("archive", [&] { form.ArchiveEKLClick(); });
    ::KillTimer(nullptr, timer);
    if (static_cast<std::size_t>(::GetWindowTextLengthW(form.Memo1)) != whole) Fail("Archive did not show the journal");
    ::SetFileAttributesW(TDialogAnswers::File.c_str(), FILE_ATTRIBUTE_NORMAL);
    ::DeleteFileW(TDialogAnswers::File.c_str());

    std::printf("dialog_s=%.3f before_mib=%.1f after_mib=%.1f lines=%zu memo=%zu\n", dialog, before, after,
                lines.Count(), whole);
    ::DestroyWindow(form.Handle);
    fmMain = nullptr;
    return 0;
}
