#include "ui/QtText.h"

#include "window/DisplayText.h"

QString DisplayText(std::string_view bytes) {
    QString text(static_cast<qsizetype>(bytes.size()), Qt::Uninitialized);
    WriteDisplayText(bytes, reinterpret_cast<char16_t*>(text.data()));
    return text;
}

QString DisplayText(const TStringList& lines, const TLineBreaks& breaks, TLineRange range) {
    QString text(static_cast<qsizetype>(JournalTextSize(lines, breaks, range)), Qt::Uninitialized);
    WriteJournalText(lines, breaks, reinterpret_cast<char16_t*>(text.data()), range);
    return text;
}
