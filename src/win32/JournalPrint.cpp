#include "win32/JournalPrint.h"

#include <algorithm>
#include <chrono>

#include "platform/Exception.h"
#include "platform/LocalTime.h"
#include "win32/FormControls.h"
#include "window/PrintPages.h"

namespace {

// The font selected into a DC for the object's life, then the DC's own again.
struct TSelectedFont {
    HDC Dc;
    HFONT Font;
    HGDIOBJ Before;
    TSelectedFont(HDC dc, HFONT font) : Dc(dc), Font(font), Before(::SelectObject(dc, font)) {}
    ~TSelectedFont() {
        ::SelectObject(Dc, Before);
        ::DeleteObject(Font);
    }
    TSelectedFont(const TSelectedFont&) = delete;
    TSelectedFont& operator=(const TSelectedFont&) = delete;
};

[[noreturn]] void Fail(const char* call) {
    const DWORD error = ::GetLastError();  // not every driver sets one
    throw Exception(std::string("Printing failed: ") + call + " failed" +
                    (error ? " (error " + std::to_string(error) + ")" : std::string()));
}

}  // namespace

std::size_t PrintJournal(HDC dc, const TStringList& lines, const std::u16string& title) {
    const int dpiX = std::max(1, ::GetDeviceCaps(dc, LOGPIXELSX)), dpiY = std::max(1, ::GetDeviceCaps(dc, LOGPIXELSY));
    // HORZRES and VERTRES: the printable part of the page, in the device's pixels.
    const int marginX = dpiX / 2, marginY = dpiY / 2;
    const int width = ::GetDeviceCaps(dc, HORZRES) - 2 * marginX, height = ::GetDeviceCaps(dc, VERTRES) - 2 * marginY;
    const HFONT font = ::CreateFontW(-::MulDiv(10, dpiY, 72), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, RUSSIAN_CHARSET,
                                     OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, FIXED_PITCH | FF_MODERN,
                                     L"Courier New");
    if (!font) Fail("CreateFontW");
    const TSelectedFont selected(dc, font);
    TEXTMETRICW metrics{};
    if (!::GetTextMetricsW(dc, &metrics)) Fail("GetTextMetricsW");
    const int rowHeight = std::max<int>(1, metrics.tmHeight + metrics.tmExternalLeading);
    const int columnWidth = std::max<int>(1, metrics.tmAveCharWidth);  // every character's, in a fixed pitch
    // Measured before the job starts: a page too small fails with no job begun.
    const TPrintPages pages(lines,
                            {static_cast<std::size_t>(std::max(0, height) / rowHeight),
                             static_cast<std::size_t>(std::max(0, width) / columnWidth)},
                            title, PrintDate(LocalTimeOf(std::chrono::system_clock::now())));
    DOCINFOW document{};
    document.cbSize = sizeof document;
    document.lpszDocName = Wide(title);
    if (::StartDocW(dc, &document) <= 0) Fail("StartDocW");
    // A failed StartPage or EndPage has ended the job itself: no AbortDoc after it.
    for (std::size_t p = 0; p < pages.Count(); ++p) {
        if (::StartPage(dc) <= 0) Fail("StartPage");
        int y = marginY;
        auto draw = [&](const std::u16string& text) {
            if (!::TextOutW(dc, marginX, y, Wide(text), static_cast<int>(text.size()))) {
                const DWORD error = ::GetLastError();
                ::AbortDoc(dc);
                ::SetLastError(error);
                Fail("TextOutW");
            }
            y += rowHeight;
        };
        draw(pages.Header(p));
        y += rowHeight * static_cast<int>(PrintHeaderLines - 1);
        for (const std::u16string& row : pages.Rows(p)) draw(row);
        if (::EndPage(dc) <= 0) Fail("EndPage");
    }
    if (::EndDoc(dc) <= 0) Fail("EndDoc");
    return pages.Count();
}
