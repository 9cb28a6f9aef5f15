#include "ui/JournalPrint.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <chrono>

#include "platform/Exception.h"
#include "platform/LocalTime.h"
#include "ui/FormLayout.h"
#include "window/PrintPages.h"

std::size_t PrintJournal(QPrinter& printer, const TStringList& lines, const std::u16string& title) {
    printer.setDocName(QString::fromStdU16String(title));
    QPainter painter;
    if (!painter.begin(&printer)) throw Exception("The printer could not be started");
    // 10 points, the size of a typewriter's page: some 60 rows of 80 on A4.
    QFont font = FormFont("Courier New", std::max(1, printer.resolution() * 10 / 72), false, QFont::TypeWriter);
    font.setFixedPitch(true);
    painter.setFont(font);
    const QFontMetrics metrics(font, &printer);
    const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
    const int rowHeight = std::max(1, metrics.lineSpacing());
    const int columnWidth = std::max(1, metrics.horizontalAdvance(QLatin1Char('M')));
    const TPrintPages pages(
        lines,
        {static_cast<std::size_t>(page.height() / rowHeight), static_cast<std::size_t>(page.width() / columnWidth)},
        title, PrintDate(LocalTimeOf(std::chrono::system_clock::now())));
    // The dialog's range, 1-based; 0 for all.
    std::size_t first = 0, last = pages.Count() - 1;
    if (printer.printRange() == QPrinter::PageRange && printer.fromPage() > 0) {
        first = std::min<std::size_t>(static_cast<std::size_t>(printer.fromPage()) - 1, last);
        last = std::clamp<std::size_t>(static_cast<std::size_t>(printer.toPage()) - 1, first, last);
    }
    for (std::size_t p = first; p <= last; ++p) {
        if (p > first && !printer.newPage()) throw Exception("The printer took no new page");
        int y = metrics.ascent();
        painter.drawText(0, y, QString::fromStdU16String(pages.Header(p)));
        y += rowHeight * static_cast<int>(PrintHeaderLines);
        for (const std::u16string& row : pages.Rows(p)) {
            painter.drawText(0, y, QString::fromStdU16String(row));
            y += rowHeight;
        }
    }
    if (!painter.end()) throw Exception("The printer did not finish the printout");
    return last - first + 1;
}
