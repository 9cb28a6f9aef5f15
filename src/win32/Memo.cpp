#include "win32/Memo.h"

#include <windowsx.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "win32/Application.h"
#include "win32/ErrorBox.h"
#include "win32/FormControls.h"
#include "window/HandleExceptions.h"

namespace {

constexpr int Margin = 2;  // between the edge and the text, as an edit control keeps
constexpr UINT_PTR DragTimer = 1;
constexpr UINT DragPeriod = 50;  // ms: a drag past an edge scrolls a row each

void RegisterMemoClass() {
    static const bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = CS_DBLCLKS;
        wc.lpfnWndProc = ::DefWindowProcW;  // until the object takes it, in WM_NCCREATE
        wc.hInstance = TApplication::Instance();
        wc.hCursor = ::LoadCursorW(nullptr, IDC_IBEAM);
        wc.lpszClassName = MemoClass;
        if (!::RegisterClassExW(&wc)) RaiseLastWindowError("Window class registration");
        return true;
    }();
    (void)registered;
}

int Clamped(std::size_t n) { return static_cast<int>(std::min<std::size_t>(n, INT_MAX)); }

bool Pressed(int key) { return ::GetKeyState(key) < 0; }

}  // namespace

TMemo::TMemo(HWND parent, int id, DWORD style, RECT bounds) {
    RegisterMemoClass();
    FHandle = ::CreateWindowExW(WS_EX_CLIENTEDGE, MemoClass, L"", WS_CHILD | WS_VSCROLL | WS_TABSTOP | style,
                                bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top, parent,
                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), TApplication::Instance(), nullptr);
    if (!FHandle) RaiseLastWindowError("Window creation");
    ::SetWindowLongPtrW(FHandle, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    ::SetWindowLongPtrW(FHandle, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&WindowProc));
    Measure();
    Relayout();
}

TMemo::~TMemo() {
    if (!FHandle) return;
    ::SetWindowLongPtrW(FHandle, GWLP_USERDATA, 0);
    ::DestroyWindow(FHandle);
}

void TMemo::ShowLines(const TStringList* lines) {
    FView.Show(lines);
    Changed();
}

std::optional<TFound> TMemo::Find(std::u16string_view what, bool forward) {
    auto found = FView.Find(what, forward);
    if (found) Changed();
    return found;
}

bool TMemo::ReadOnly() const noexcept { return (::GetWindowLongW(FHandle, GWL_STYLE) & ES_READONLY) != 0; }

void TMemo::Measure() {
    HDC dc = ::GetDC(FHandle);
    if (!dc) return;
    const HGDIOBJ old = ::SelectObject(dc, FFont ? static_cast<HGDIOBJ>(FFont) : ::GetStockObject(SYSTEM_FIXED_FONT));
    TEXTMETRICW metrics{};
    if (::GetTextMetricsW(dc, &metrics)) {
        FCharWidth = std::max<int>(1, metrics.tmAveCharWidth);
        FRowHeight = std::max<int>(1, metrics.tmHeight);
    }
    ::SelectObject(dc, old);
    ::ReleaseDC(FHandle, dc);
}

void TMemo::Relayout() {
    RECT client{};
    ::GetClientRect(FHandle, &client);
    const int width = std::max(0, static_cast<int>(client.right) - 2 * Margin);
    FView.Resize(static_cast<std::size_t>(width / FCharWidth), static_cast<std::size_t>(client.bottom / FRowHeight));
    Changed();
}

void TMemo::Changed() {
    SCROLLINFO bar{};
    bar.cbSize = sizeof bar;
    // Shown greyed when all rows fit, as an edit control's bar is.
    bar.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
    bar.nMin = 0;
    bar.nMax = Clamped(FView.RowCount() - 1);
    bar.nPage = static_cast<UINT>(Clamped(FView.VisibleRows()));
    bar.nPos = Clamped(FView.TopRow());
    ::SetScrollInfo(FHandle, SB_VERT, &bar, TRUE);
    PlaceCaret();
    ::InvalidateRect(FHandle, nullptr, FALSE);
}

void TMemo::PlaceCaret() {
    if (::GetFocus() != FHandle) return;
    const TRowPlace at = FView.CaretPlace();
    const bool inView = at.Row >= FView.TopRow() && at.Row <= FView.TopRow() + FView.VisibleRows();
    if (inView)
        ::SetCaretPos(Margin + Clamped(at.Column) * FCharWidth, Clamped(at.Row - FView.TopRow()) * FRowHeight);
    else
        ::SetCaretPos(-FCharWidth * 4, -FRowHeight * 4);  // out of view: not drawn
}

void TMemo::Paint() {
    PAINTSTRUCT paint{};
    HDC dc = ::BeginPaint(FHandle, &paint);
    if (!dc) return;
    RECT client{};
    ::GetClientRect(FHandle, &client);
    const HGDIOBJ oldFont = ::SelectObject(dc, FFont ? static_cast<HGDIOBJ>(FFont) : ::GetStockObject(SYSTEM_FIXED_FONT));
    // A read-only text area has the face of the dialog behind it, as an edit control's.
    const COLORREF back = ::GetSysColor(ReadOnly() ? COLOR_3DFACE : COLOR_WINDOW);
    const COLORREF fore = ::GetSysColor(COLOR_WINDOWTEXT);
    const COLORREF selectedBack = ::GetSysColor(COLOR_HIGHLIGHT), selectedFore = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    const TTextDocument& text = FView.Document();
    const std::size_t from = FView.SelectionStart(), to = FView.SelectionEnd();
    std::u16string line;
    std::size_t shownLine = SIZE_MAX;
    std::vector<INT> advances;  // every character one cell: the grid holds for a glyph of another font too
    const int firstRow = std::max<int>(0, paint.rcPaint.top / FRowHeight);
    const int endRow = (paint.rcPaint.bottom + FRowHeight - 1) / FRowHeight;
    for (int i = firstRow; i < endRow; ++i) {
        const int y = i * FRowHeight;
        RECT rowRect{0, y, client.right, y + FRowHeight};
        const std::size_t rowIndex = FView.TopRow() + static_cast<std::size_t>(i);
        ::SetBkColor(dc, back);
        ::SetTextColor(dc, fore);
        if (rowIndex >= FView.RowCount()) {
            ::ExtTextOutW(dc, 0, y, ETO_OPAQUE, &rowRect, L"", 0, nullptr);
            continue;
        }
        const TTextRow row = FView.Row(rowIndex);
        if (row.Line != shownLine) {
            text.ShownLine(row.Line, line);
            shownLine = row.Line;
        }
        const auto* units = reinterpret_cast<const wchar_t*>(line.data() + row.Column);
        const UINT count = static_cast<UINT>(std::min<std::size_t>(row.Length, 8192));  // past any screen
        advances.assign(count, FCharWidth);
        ::ExtTextOutW(dc, Margin, y, ETO_OPAQUE | ETO_CLIPPED, &rowRect, units, count, advances.data());
        const std::size_t rowStart = text.LineStart(row.Line) + row.Column;
        const std::size_t selFrom = std::max(from, rowStart), selTo = std::min(to, rowStart + count);
        if (selFrom < selTo) {
            const int left = Margin + Clamped(selFrom - rowStart) * FCharWidth;
            RECT selected{left, y, left + Clamped(selTo - selFrom) * FCharWidth, y + FRowHeight};
            ::SetBkColor(dc, selectedBack);
            ::SetTextColor(dc, selectedFore);
            ::ExtTextOutW(dc, left, y, ETO_OPAQUE | ETO_CLIPPED, &selected, units + (selFrom - rowStart),
                          static_cast<UINT>(selTo - selFrom), advances.data());
        }
    }
    ::SelectObject(dc, oldFont);
    ::EndPaint(FHandle, &paint);
}

template <class Edit>
void TMemo::OperatorEdit(Edit&& edit) {
    if (ReadOnly()) return;
    if (!edit()) return;
    TextChanged();
}

void TMemo::TextChanged() {
    Changed();
    ::SendMessageW(::GetParent(FHandle), WM_COMMAND, MAKEWPARAM(::GetDlgCtrlID(FHandle), EN_CHANGE),
                   reinterpret_cast<LPARAM>(FHandle));
}

void TMemo::Copy() const {
    const std::u16string text = FView.SelectedText();
    if (text.empty() || !::OpenClipboard(FHandle)) return;
    ::EmptyClipboard();
    if (HGLOBAL memory = ::GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t))) {
        if (void* to = ::GlobalLock(memory)) {
            std::memcpy(to, text.c_str(), (text.size() + 1) * sizeof(wchar_t));
            ::GlobalUnlock(memory);
            // The clipboard owns it once taken.
            if (!::SetClipboardData(CF_UNICODETEXT, memory)) ::GlobalFree(memory);
        } else {
            ::GlobalFree(memory);
        }
    }
    ::CloseClipboard();
}

void TMemo::Paste() {
    if (ReadOnly() || !::IsClipboardFormatAvailable(CF_UNICODETEXT) || !::OpenClipboard(FHandle)) return;
    std::u16string text;
    if (HANDLE memory = ::GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* units = static_cast<const char16_t*>(::GlobalLock(memory))) {
            // Up to its NUL, never past the memory's end.
            const std::size_t most = ::GlobalSize(memory) / sizeof(char16_t);
            text.assign(units, std::find(units, units + most, u'\0'));
            ::GlobalUnlock(memory);
        }
    }
    ::CloseClipboard();
    OperatorEdit([&] { return FView.Paste(text); });
}

void TMemo::KeyDown(WPARAM key) {
    const bool shift = Pressed(VK_SHIFT), control = Pressed(VK_CONTROL);
    const auto move = [&](TCaretMove m) {
        FView.Move(m, shift);
        Changed();
    };
    switch (key) {
    case VK_LEFT: return move(control ? TCaretMove::WordLeft : TCaretMove::Left);
    case VK_RIGHT: return move(control ? TCaretMove::WordRight : TCaretMove::Right);
    case VK_UP: return move(TCaretMove::Up);
    case VK_DOWN: return move(TCaretMove::Down);
    case VK_PRIOR: return move(TCaretMove::PageUp);
    case VK_NEXT: return move(TCaretMove::PageDown);
    case VK_HOME: return move(control ? TCaretMove::TextStart : TCaretMove::RowStart);
    case VK_END: return move(control ? TCaretMove::TextEnd : TCaretMove::RowEnd);
    case VK_DELETE:
        if (shift) {  // Cut: nothing in a read-only text area, as WM_CUT
            if (ReadOnly()) return;
            Copy();
            return OperatorEdit([&] { return FView.Paste({}); });
        }
        return OperatorEdit([&] { return FView.Delete(); });
    case VK_INSERT:
        if (control) return Copy();
        if (shift) return Paste();
        return;
    default: return;
    }
}

void TMemo::Char(wchar_t c) {
    switch (c) {
    case 0x01: FView.SelectAll(); return Changed();  // Ctrl+A
    case 0x03: return Copy();                        // Ctrl+C
    case 0x16: return Paste();                       // Ctrl+V
    case 0x18:                                       // Ctrl+X
        if (ReadOnly()) return;
        Copy();
        return OperatorEdit([&] { return FView.Paste({}); });
    case 0x1A: return OperatorEdit([&] { return FView.Undo(); });  // Ctrl+Z
    case 0x08: return OperatorEdit([&] { return FView.Backspace(); });
    case 0x0A:  // Ctrl+Return
    case 0x0D: return OperatorEdit([&] { return FView.Type(u"\r\n"); });
    case 0x09: return OperatorEdit([&] { return FView.Type(u"\t"); });  // Ctrl+Tab: Tab moves the focus
    default:
        if (c < 0x20 || c == 0x7F) return;  // other control keys type nothing
        const char16_t typed = static_cast<char16_t>(c);
        return OperatorEdit([&] { return FView.Type(std::u16string_view(&typed, 1)); });
    }
}

void TMemo::VerticalScroll(WORD request) {
    const std::size_t page = FView.VisibleRows();
    switch (request) {
    case SB_LINEUP: FView.ScrollBy(-1); break;
    case SB_LINEDOWN: FView.ScrollBy(1); break;
    case SB_PAGEUP: FView.ScrollBy(-static_cast<std::ptrdiff_t>(page)); break;
    case SB_PAGEDOWN: FView.ScrollBy(static_cast<std::ptrdiff_t>(page)); break;
    case SB_TOP: FView.ScrollTo(0); break;
    case SB_BOTTOM: FView.ScrollTo(FView.LastTopRow()); break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: {
        // The 32-bit place: the message's own is 16 bits.
        SCROLLINFO bar{};
        bar.cbSize = sizeof bar;
        bar.fMask = SIF_TRACKPOS;
        if (::GetScrollInfo(FHandle, SB_VERT, &bar)) FView.ScrollTo(static_cast<std::size_t>(std::max(0, bar.nTrackPos)));
        break;
    }
    default: return;
    }
    Changed();
}

std::pair<std::size_t, std::size_t> TMemo::CellAt(int x, int y) const {
    const int rowOffset = y >= 0 ? y / FRowHeight : -((-y + FRowHeight - 1) / FRowHeight);
    const long long row = static_cast<long long>(FView.TopRow()) + rowOffset;
    const std::size_t clampedRow =
        row < 0 ? 0 : std::min(static_cast<std::size_t>(row), FView.RowCount() - 1);
    // Nearer the cell's right half: the place after it.
    const int column = std::max(0, (x - Margin + FCharWidth / 2) / FCharWidth);
    return {clampedRow, static_cast<std::size_t>(column)};
}

LRESULT CALLBACK TMemo::WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam) {
    auto* memo = reinterpret_cast<TMemo*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (!memo) return ::DefWindowProcW(window, msg, wParam, lParam);
    LRESULT result = 0;
    // No exception crosses the system's call: a failure (out of memory) shows in a box.
    bool handled = false;
    HandleExceptions(
        [&] {
            result = memo->HandleMessage(msg, wParam, lParam);
            handled = true;
        },
        ShowException);
    return handled ? result : 0;
}

LRESULT TMemo::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    const TTextDocument& text = FView.Document();
    switch (msg) {
    case WM_PAINT: Paint(); return 0;
    case WM_ERASEBKGND: return 1;  // the paint fills every row
    case WM_SIZE: Relayout(); return 0;
    case WM_SETFONT:
        FFont = reinterpret_cast<HFONT>(wParam);
        Measure();
        if (::GetFocus() == FHandle) {
            ::DestroyCaret();
            ::CreateCaret(FHandle, nullptr, 1, FRowHeight);
            ::ShowCaret(FHandle);
        }
        Relayout();
        if (LOWORD(lParam)) ::UpdateWindow(FHandle);
        return 0;
    case WM_GETFONT: return reinterpret_cast<LRESULT>(FFont);
    case WM_SETFOCUS: {
        DWORD width = 1;
        ::SystemParametersInfoW(SPI_GETCARETWIDTH, 0, &width, 0);
        ::CreateCaret(FHandle, nullptr, static_cast<int>(std::max<DWORD>(width, 1)), FRowHeight);
        PlaceCaret();
        ::ShowCaret(FHandle);
        return 0;
    }
    case WM_KILLFOCUS: ::DestroyCaret(); return 0;
    case WM_GETDLGCODE: {
        // Every key but Tab (Ctrl+Tab types one) and Esc, which move the focus and
        // close; no DLGC_HASSETSEL: tabbing in keeps the selection.
        LRESULT code = DLGC_WANTCHARS | DLGC_WANTARROWS;
        const auto* key = reinterpret_cast<const MSG*>(lParam);
        const bool navigation = key && key->message == WM_KEYDOWN &&
                                ((key->wParam == VK_TAB && !Pressed(VK_CONTROL)) || key->wParam == VK_ESCAPE);
        if (!navigation) code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_KEYDOWN: KeyDown(wParam); return 0;
    case WM_CHAR: Char(static_cast<wchar_t>(wParam)); return 0;
    case WM_VSCROLL: VerticalScroll(LOWORD(wParam)); return 0;
    case WM_MOUSEWHEEL: {
        UINT perNotch = 3;
        ::SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
        if (perNotch == WHEEL_PAGESCROLL) perNotch = static_cast<UINT>(Clamped(FView.VisibleRows()));
        if (perNotch == 0) return 0;
        FWheelRest += GET_WHEEL_DELTA_WPARAM(wParam);
        const int rows = FWheelRest * static_cast<int>(perNotch) / WHEEL_DELTA;
        FWheelRest -= rows * WHEEL_DELTA / static_cast<int>(perNotch);
        FView.ScrollBy(-rows);
        Changed();
        return 0;
    }
    case WM_LBUTTONDOWN: {
        ::SetFocus(FHandle);
        const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        const auto [row, column] = CellAt(x, y);
        const bool triple = FDoubleClickTime != 0 &&
                            static_cast<DWORD>(::GetMessageTime()) - FDoubleClickTime <= ::GetDoubleClickTime() &&
                            std::abs(x - FDoubleClickAt.x) <= ::GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                            std::abs(y - FDoubleClickAt.y) <= ::GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        FDoubleClickTime = 0;
        if (triple) {
            FView.SelectLine(row, column);
        } else {
            FView.Click(row, column, (wParam & MK_SHIFT) != 0);
            FDragging = true;
            ::SetCapture(FHandle);
        }
        Changed();
        return 0;
    }
    case WM_LBUTTONDBLCLK: {
        const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
        const auto [row, column] = CellAt(x, y);
        FView.SelectWord(row, column);
        FDoubleClickTime = static_cast<DWORD>(::GetMessageTime());
        FDoubleClickAt = {x, y};
        Changed();
        return 0;
    }
    case WM_MOUSEMOVE: {
        if (!FDragging) return 0;
        const int y = GET_Y_LPARAM(lParam);
        const auto [row, column] = CellAt(GET_X_LPARAM(lParam), y);
        FView.DragTo(row, column);
        RECT client{};
        ::GetClientRect(FHandle, &client);
        // Past the top or the bottom: it goes on scrolling while the button is held.
        if (y < 0 || y >= client.bottom) ::SetTimer(FHandle, DragTimer, DragPeriod, nullptr);
        else ::KillTimer(FHandle, DragTimer);
        Changed();
        return 0;
    }
    case WM_TIMER:
        if (wParam == DragTimer && FDragging) {
            POINT at{};
            ::GetCursorPos(&at);
            ::ScreenToClient(FHandle, &at);
            const auto [row, column] = CellAt(at.x, at.y);
            FView.DragTo(row, column);
            Changed();
        }
        return 0;
    case WM_LBUTTONUP:
        if (FDragging) ::ReleaseCapture();  // WM_CAPTURECHANGED ends the drag
        return 0;
    case WM_CAPTURECHANGED:
        FDragging = false;
        ::KillTimer(FHandle, DragTimer);
        return 0;
    // An edit control's messages.
    case WM_GETTEXTLENGTH: return Clamped(text.Length());
    case WM_GETTEXT: {
        if (wParam == 0 || !lParam) return 0;
        const std::size_t count = std::min<std::size_t>(text.Length(), wParam - 1);
        const std::u16string part = text.Text(0, count);
        std::memcpy(reinterpret_cast<void*>(lParam), part.c_str(), (part.size() + 1) * sizeof(wchar_t));
        return Clamped(part.size());
    }
    case WM_SETTEXT: {
        const auto* units = reinterpret_cast<const char16_t*>(lParam);
        FView.SetText(units ? std::u16string_view(units) : std::u16string_view());
        Changed();
        return TRUE;
    }
    case EM_GETSEL: {
        const std::size_t from = FView.SelectionStart(), to = FView.SelectionEnd();
        if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(std::min<std::size_t>(from, UINT_MAX));
        if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(std::min<std::size_t>(to, UINT_MAX));
        return to > 0xFFFF ? -1 : MAKELRESULT(from, to);
    }
    case EM_SETSEL: {
        // -1 as the start: no selection, the caret kept; -1 as the end: the text's end.
        const auto start = static_cast<int>(wParam), end = static_cast<int>(lParam);
        if (start == -1) FView.Select(FView.Caret(), FView.Caret());
        else FView.Select(static_cast<std::size_t>(std::max(0, start)), end < 0 ? SIZE_MAX : static_cast<std::size_t>(end));
        Changed();
        return 0;
    }
    case EM_REPLACESEL: {
        const auto* units = reinterpret_cast<const char16_t*>(lParam);
        if (FView.Paste(units ? std::u16string_view(units) : std::u16string_view())) TextChanged();
        return 0;
    }
    case EM_SCROLLCARET:
        FView.ScrollCaretIntoView();
        Changed();
        return TRUE;
    case EM_GETFIRSTVISIBLELINE: return Clamped(FView.TopRow());
    case EM_GETLINECOUNT: return Clamped(FView.RowCount());
    case EM_LINEFROMCHAR:
        if (static_cast<int>(wParam) < 0) return Clamped(FView.PlaceOf(FView.SelectionStart()).Row);
        return Clamped(FView.PlaceOf(wParam).Row);
    case EM_LINEINDEX: {
        const std::size_t row = static_cast<int>(wParam) < 0 ? FView.CaretPlace().Row : wParam;
        return row < FView.RowCount() ? Clamped(FView.PlaceAt(row, 0)) : -1;
    }
    case EM_LINELENGTH: {
        const std::size_t at = static_cast<int>(wParam) < 0 ? FView.Caret() : wParam;
        return Clamped(FView.Row(FView.PlaceOf(at).Row).Length);
    }
    case EM_LINESCROLL:
        FView.ScrollBy(static_cast<std::ptrdiff_t>(static_cast<int>(lParam)));
        Changed();
        return TRUE;
    case EM_SETREADONLY: {
        const LONG style = ::GetWindowLongW(FHandle, GWL_STYLE);
        ::SetWindowLongW(FHandle, GWL_STYLE, wParam ? style | ES_READONLY : style & ~ES_READONLY);
        ::InvalidateRect(FHandle, nullptr, FALSE);
        return TRUE;
    }
    case EM_CANUNDO: return FView.CanUndo() ? TRUE : FALSE;
    case EM_UNDO:
    case WM_UNDO: OperatorEdit([&] { return FView.Undo(); }); return TRUE;
    case EM_SETLIMITTEXT: return 0;  // no limit but memory's
    case WM_COPY: Copy(); return 0;
    case WM_CUT:
        if (ReadOnly()) return 0;
        Copy();
        OperatorEdit([&] { return FView.Paste({}); });
        return 0;
    case WM_PASTE: Paste(); return 0;
    case WM_CLEAR: OperatorEdit([&] { return FView.Paste({}); }); return 0;
    case WM_NCDESTROY: {
        HWND window = FHandle;
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
        FHandle = nullptr;
        return ::DefWindowProcW(window, msg, wParam, lParam);
    }
    }
    return ::DefWindowProcW(FHandle, msg, wParam, lParam);
}
