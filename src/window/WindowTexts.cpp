#include "window/WindowTexts.h"

#include "protocol/EcrSrvConstants.h"

char16_t LowerCase(char16_t c) noexcept {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
    if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 0x20);  // А..Я
    if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 0x50);  // Ѐ..Џ, Ё among them
    return c;
}

std::u16string DefaultTitle(std::u16string_view fileName) {
    std::u16string title(fileName.substr(0, fileName.find(u'.')));
    for (std::size_t i = 1; i < title.size(); ++i) title[i] = LowerCase(title[i]);
    return title;
}

std::string FailureBoxText(std::string_view message) {
    std::string text(message);
    if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
    return text;
}

std::u16string FailureBoxText(std::u16string message) {
    if (!message.empty() && message.back() > u'.') message += u'.';
    return message;
}

std::string ClearQuestion(std::uint8_t ecr, bool wholeShown) {
    const std::string question = "Clear the EKL of " + EcrName(ecr) + "?";
    return wholeShown ? question : "The text area does not hold the whole EKL. " + question;
}

std::string JobRunningReason(std::uint8_t ecr) {
    return "readekl is talking to " + EcrName(ecr) + ". Cancel it in its window first.";
}

std::u16string MainTitle(std::uint8_t ecr) {
    const std::string name = EcrName(ecr);  // ASCII
    return u"Read EKL \u2014 " + std::u16string(name.begin(), name.end());
}

std::string ReadCaption(std::uint8_t ecr) { return "Read EKL from " + EcrName(ecr); }
std::string ClearCaption(std::uint8_t ecr) { return "Clear EKL - " + EcrName(ecr); }
std::string SaveCaption(std::uint8_t ecr) { return "Save EKL - " + EcrName(ecr); }
