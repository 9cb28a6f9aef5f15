#include "window/MainState.h"

#include "window/WindowRules.h"

namespace {

// The em dash of the system's code page (CP1251 0x97).
constexpr std::string_view Dash = " \x97 ";

}  // namespace

std::string GroupedNumber(std::size_t n) {
    std::string digits = std::to_string(n), text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

std::string TMainState::ReadCaption() const { return ::ReadCaption(FEcr); }
std::string TMainState::ClearCaption() const { return ::ClearCaption(FEcr); }
std::string TMainState::ClearQuestion() const { return ::ClearQuestion(FEcr, WholeShown()); }

namespace {

std::string Lines(std::size_t n) { return GroupedNumber(n) + (n == 1 ? " line" : " lines"); }

}  // namespace

void TMainState::ReadEnded(TReadEnd end, TStringList lines) {
    if (end == TReadEnd::Failed) return ReadFailed();
    FShownLines = std::move(lines);
    FHasShownLines = true;
    FLastFailed = false;
    FClearedSince = false;
    FShownWhole = end == TReadEnd::Whole;
    const std::string count = Lines(FShownLines.Count());
    switch (end) {
    case TReadEnd::Whole:
        FStatus = count + " read";
        break;
    case TReadEnd::Cancelled:
        FStatus = count + std::string(Dash) + "read cancelled";
        break;
    case TReadEnd::Failed:
        break;
    }
}

void TMainState::ReadFailed() {
    FLastFailed = true;
    FClearedSince = false;
    FStatus = "Read failed" + std::string(Dash) + "text area unchanged";
}

std::string TMainState::SaveQuestion() const {
    if (FLastFailed)
        return "The last read failed: the file will hold the " + Lines(FShownLines.Count()) +
               " of the read before. Save them?";
    if (!FShownWhole)
        return "The last read was cancelled: the file will hold only the " + Lines(FShownLines.Count()) +
               " read. Save them?";
    return {};
}

void TMainState::Cleared() {
    // The journal is empty now: no sale of it is missing from the text area.
    FClearedSince = true;
    FStatus = "EKL cleared";
}
