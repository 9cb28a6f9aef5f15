// The Win32 progress dialog and its runners, in this process under wine: what
// the dialog shows, every way of closing it, and what the runner raises.
#include "win32/EcrComm.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "GateJob.h"
#include "JobSupport.h"
#include "ModalDriver.h"
#include "platform/Exception.h"
#include "win32/Application.h"

using namespace std::chrono_literals;

namespace {

[[nodiscard]] ModalWatch WhenDialog(std::function<void(TfmEcrComm&)> action) {
    return ModalWatch(L"TfmEcrComm", [action = std::move(action)](HWND window) {
        action(*TfmEcrComm::FromHandle(window));
    }, 20s);
}

class ProgressDialog : public ::testing::Test {
protected:
    TApplication application{::GetModuleHandleW(nullptr)};
};

// The ways an operator can close the dialog, as the window system hands them
// to the program's loop.
enum class CloseBy { CancelButton, EscKey, EnterOnCancel, CloseBox };

void CloseDialog(TfmEcrComm& d, CloseBy how) {
    const auto key = [&](WPARAM vk) {
        ::SetFocus(d.btnCancel);
        ::PostMessageW(d.btnCancel, WM_KEYDOWN, vk, 1);
        ::PostMessageW(d.btnCancel, WM_KEYUP, vk, 0xC0000001);
    };
    switch (how) {
    case CloseBy::CancelButton: ::SendMessageW(d.btnCancel, BM_CLICK, 0, 0); break;
    case CloseBy::EscKey: key(VK_ESCAPE); break;
    case CloseBy::EnterOnCancel: key(VK_RETURN); break;
    case CloseBy::CloseBox: ::PostMessageW(d.Handle, WM_SYSCOMMAND, SC_CLOSE, 0); break;
    }
}

}  // namespace

TEST_F(ProgressDialog, WithoutAJobClosesByItself) {
    TfmEcrComm dialog;
    EXPECT_EQ(dialog.Thread, nullptr);
    EXPECT_EQ(dialog.ShowModal(), mrCancel);  // returns only once the posted done message closed it
    EXPECT_FALSE(::IsWindowVisible(dialog.Handle));
}

TEST_F(ProgressDialog, IsAFixedSizeDialogWithASystemMenuAndTheStockCancel) {
    TfmEcrComm dialog;
    RECT client{};
    ::GetClientRect(dialog.Handle, &client);
    EXPECT_EQ(client.right, 360);
    EXPECT_EQ(client.bottom, 92);
    const auto style = ::GetWindowLongW(dialog.Handle, GWL_STYLE);
    EXPECT_FALSE(style & (WS_THICKFRAME | WS_MAXIMIZEBOX | WS_MINIMIZEBOX));
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_EQ(TextOf(dialog.btnCancel), L"Cancel");
    EXPECT_EQ(TextOf(dialog.Label1), L"Status:");
    EXPECT_EQ(::GetDlgCtrlID(dialog.btnCancel), IDCANCEL);
}

TEST_F(ProgressDialog, OnAMonitorOfAnotherDpiScalesItsLayoutAndFonts) {
    TfmEcrComm dialog;
    for (const UINT dpi : {144u, 96u}) {
        SCOPED_TRACE(dpi);
        const auto scaled = [&](int pixels) { return ::MulDiv(pixels, static_cast<int>(dpi), 96); };
        RECT suggested{0, 0, scaled(360), scaled(92)};
        ::AdjustWindowRectEx(&suggested, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN, FALSE, 0);
        ::SendMessageW(dialog.Handle, WM_DPICHANGED, MAKEWPARAM(dpi, dpi), reinterpret_cast<LPARAM>(&suggested));
        RECT client{};
        ::GetClientRect(dialog.Handle, &client);
        EXPECT_EQ(client.right, scaled(360));
        EXPECT_EQ(client.bottom, scaled(92));
        RECT cancel{};
        ::GetWindowRect(dialog.btnCancel, &cancel);
        ::MapWindowPoints(nullptr, dialog.Handle, reinterpret_cast<POINT*>(&cancel), 2);
        const RECT expected{scaled(278), scaled(62), scaled(278) + scaled(75), scaled(62) + scaled(25)};
        EXPECT_TRUE(::EqualRect(&cancel, &expected)) << cancel.left << " " << cancel.top << " " << cancel.right;
        LOGFONTW font{};
        ::GetObjectW(reinterpret_cast<HFONT>(::SendMessageW(dialog.eStat, WM_GETFONT, 0, 0)), sizeof font, &font);
        EXPECT_EQ(font.lfHeight, -scaled(13));
    }
}

TEST_F(ProgressDialog, ShowsTheCaptionAndOnlyTheLatestStatus) {
    GateJob job;
    job.Gated = true;
    job.Statuses = {"Read EKL Line 1", "Read EKL Line 2"};
    job.HoldUntilStopped = true;
    auto watch = WhenDialog([&](TfmEcrComm& d) {
        EXPECT_EQ(TextOf(d.Handle), L"Read EKL from ECR 1");
        EXPECT_EQ(TextOf(d.eStat), L"Connecting to the ECR Server\u2026");  // until the job reports
        job.Open();
        EXPECT_TRUE(ProcessUntil([&] { return TextOf(d.eStat) == L"Read EKL Line 2"; }));
        CloseDialog(d, CloseBy::CancelButton);
    });
    EXPECT_EQ(FailureOf([&] { RunEcrThread(job, "Read EKL from ECR 1"); }), "");
}

TEST_F(ProgressDialog, EveryWayOfClosingStopsTheJobWithoutAFailure) {
    for (CloseBy how : {CloseBy::CancelButton, CloseBy::EscKey, CloseBy::EnterOnCancel, CloseBy::CloseBox}) {
        SCOPED_TRACE(static_cast<int>(how));
        GateJob job;
        job.HoldUntilStopped = true;
        auto watch = WhenDialog([&](TfmEcrComm& d) { CloseDialog(d, how); });
        EXPECT_EQ(FailureOf([&] { RunEcrThread(job, "Clear EKL - ECR 1"); }), "");
        EXPECT_TRUE(job.Terminated());
        EXPECT_EQ(job.FatalError, nullptr);
        EXPECT_EQ(job.End().How, TEcrEnd::Cancelled);
    }
}

TEST_F(ProgressDialog, LateDoneMessageHasNoEffect) {
    TfmEcrComm dialog;
    GateJob job;
    dialog.Thread = &job;
    dialog.ShowModal();
    job.WaitFor();
    ::PostMessageW(dialog.Handle, WM_ECRDONE, 0, 0);
    ProcessUntil([] { return false; }, 50ms);
    EXPECT_FALSE(::IsWindowVisible(dialog.Handle));
}
