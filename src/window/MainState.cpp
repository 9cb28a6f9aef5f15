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
std::string TMainState::ClearQuestion() const { return ::ClearQuestion(FEcr, FWholeShown); }

void TMainState::ReadEnded(TReadEnd end, std::size_t lines) {
    FWholeShown = end == TReadEnd::Whole;
    const std::string count = GroupedNumber(lines) + (lines == 1 ? " line" : " lines");
    switch (end) {
    case TReadEnd::Whole:
        FStatus = count + " read";
        break;
    case TReadEnd::Cancelled:
        FStatus = count + std::string(Dash) + "read cancelled";
        break;
    case TReadEnd::Failed:
        FStatus = "Read failed" + std::string(Dash) + "text area unchanged";
        break;
    }
}

void TMainState::Cleared() {
    // The journal is empty now: no sale of it is missing from the text area.
    FWholeShown = true;
    FStatus = "EKL cleared";
}
