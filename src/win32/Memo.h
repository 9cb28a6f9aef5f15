#pragma once
// Memo1's control: a multi-line text area that draws only the rows in view of
// its TTextView (window/TextView), so a journal of millions of lines shows the
// moment it is read and costs little more memory than its lines. It answers the
// messages of a multi-line edit control that a program and its tests send
// (WM_GETTEXT, WM_SETTEXT, EM_GETSEL, EM_SETSEL, EM_REPLACESEL, EM_LINEFROMCHAR,
// EM_GETFIRSTVISIBLELINE, EM_GETLINECOUNT, EM_LINEINDEX, EM_LINELENGTH,
// EM_LINESCROLL, EM_SCROLLCARET, EM_SETREADONLY, EM_CANUNDO, EM_UNDO, WM_COPY,
// WM_CUT, WM_PASTE, WM_CLEAR), its "lines" being rows, as a wrapping edit
// control's are; its styles: ES_READONLY. It tells its parent EN_CHANGE after the
// operator's edits, and passes WM_CONTEXTMENU up.
//
// Owns: its window (window class MemoClass) and its view; not the font it is
// given (WM_SETFONT), nor the lines of ShowLines. Main thread only.

#include <windows.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "text/StringList.h"
#include "window/TextView.h"

inline constexpr wchar_t MemoClass[] = L"TMemo";

class TMemo {
public:
    // A child of parent with the control id id; style adds to WS_CHILD,
    // WS_VSCROLL and WS_TABSTOP (WS_VISIBLE, ES_READONLY).
    TMemo(HWND parent, int id, DWORD style, RECT bounds);
    ~TMemo();
    TMemo(const TMemo&) = delete;
    TMemo& operator=(const TMemo&) = delete;

    HWND Handle() const noexcept { return FHandle; }
    // Shows lines (held, not copied: unchanged while shown, until the next
    // ShowLines or WM_SETTEXT), from the top, the caret at the start; nullptr
    // empties the text area.
    void ShowLines(const TStringList* lines);
    const TTextView& View() const noexcept { return FView; }
    // Find Next or Previous from the selection: selects the match and scrolls
    // it into view.
    std::optional<TFound> Find(std::u16string_view what, bool forward);

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT msg, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    void Paint();
    void Measure();
    void Relayout();
    // After the view changed: the scroll bar, the caret, a repaint.
    void Changed();
    // After the text changed: Changed, then EN_CHANGE to the parent.
    void TextChanged();
    // An edit of the operator's: refused while read-only; EN_CHANGE after it.
    template <class Edit>
    void OperatorEdit(Edit&& edit);
    bool ReadOnly() const noexcept;
    void Copy() const;
    void Paste();
    void KeyDown(WPARAM key);
    void Char(wchar_t c);
    void VerticalScroll(WORD request);
    // The row and column under a point of the client area (a row above or
    // below the view is that row, for drags).
    std::pair<std::size_t, std::size_t> CellAt(int x, int y) const;
    void PlaceCaret();

    HWND FHandle = nullptr;
    TTextView FView;
    HFONT FFont = nullptr;
    int FCharWidth = 8, FRowHeight = 16;
    bool FDragging = false;
    // A triple click: a press soon after a double click, where it was.
    DWORD FDoubleClickTime = 0;
    POINT FDoubleClickAt{};
    int FWheelRest = 0;  // wheel delta less than a row's
};
