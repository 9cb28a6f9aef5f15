#include "window/WindowRules.h"

#include "protocol/EcrSrvConstants.h"

namespace {

char16_t LowerCase(char16_t c) {
    if (c >= u'A' && c <= u'Z') return static_cast<char16_t>(c + 0x20);
    if (c >= 0x0410 && c <= 0x042F) return static_cast<char16_t>(c + 0x20);  // А..Я
    if (c >= 0x0400 && c <= 0x040F) return static_cast<char16_t>(c + 0x50);  // Ѐ..Џ, Ё among them
    return c;
}

}  // namespace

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

std::string ReadeklHelp(std::string_view companion, std::string_view exitOne) {
    std::string help = "Usage: readekl [--help | --version]\n"
                       "Reads the EKL (electronic journal) of ECR 1 from the ECR Server at ";
    help += EcrServer::DefaultHost;
    help += ",\nport " + std::to_string(EcrServer::DefaultPort) +
            ", into a window (\"Read EKL\"), or clears it (\"Clear EKL\", after a\n"
            "question). It takes no other options and reads no settings; ";
    help += companion;
    help += "\n"
            "\n"
            "  -h, --help     show this help and exit\n"
            "      --version  show the version and exit\n"
            "\n"
            "Exit status: 0 when the window is closed; ";
    help += exitOne;
    help += "\n";
    return help;
}
