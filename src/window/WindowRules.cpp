#include "window/WindowRules.h"

#include <algorithm>

#include "platform/DecimalNumber.h"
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

std::string ReadeklHelp(std::string_view companion, std::string_view exitOne) {
    std::string help = "Usage: readekl [--ecr N] [FILE] [--help | --version]\n"
                       "Reads the EKL (electronic journal) of ECR 1 from the ECR Server at ";
    help += EcrServer::DefaultHost;
    help += ",\nport " + std::to_string(EcrServer::DefaultPort) +
            ", into a window (\"Read EKL\"), or clears it (\"Clear EKL\", after a\n"
            "question). It reads no settings; ";
    help += companion;
    help += "\n"
            "FILE, an export that ekl read -o, ekl archive or Save wrote (UTF-8 or\n"
            "CP1251), opens read-only in the window, as Open export... (Ctrl+O) does;\n"
            "Print... (Ctrl+P) prints what the window shows.\n"
            "\n"
            "      --ecr N    work on ECR N instead (1 to " + std::to_string(EcrCommand::MaxEcrNumber) + ")\n"
            "  -h, --help     show this help and exit\n"
            "      --version  show the version and exit\n"
            "\n"
            "Exit status: 0 when the window is closed; ";
    help += exitOne;
    help += "; 2 for an\nunknown option or a bad --ecr.\n";
    return help;
}

TReadeklArguments ParseReadeklArguments(const std::vector<std::string>& arguments,
                                        std::span<const TToolkitOption> toolkit) {
    TReadeklArguments parsed;
    bool ecrGiven = false, fileGiven = false, optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string_view arg = arguments[i];
        if (optionsEnded || (!arg.starts_with("-") && !arg.empty())) {
            if (fileGiven) throw EReadeklUsage("unexpected argument '" + std::string(arg) + "'");
            fileGiven = true;
            parsed.File = arg;
        } else if (arg == "--") optionsEnded = true;
        else if (arg == "--help" || arg == "-h") parsed.Help = true;
        else if (arg == "--version") parsed.Version = true;
        else if (arg == "--ecr" || arg.starts_with("--ecr=")) {
            if (ecrGiven) throw EReadeklUsage("option --ecr is given twice");
            ecrGiven = true;
            std::string_view value;
            if (arg != "--ecr") value = arg.substr(6);
            else if (i + 1 < arguments.size()) value = arguments[++i];
            else throw EReadeklUsage("option --ecr needs an argument");
            const auto ecr = ParseDecimal(value, 1, EcrCommand::MaxEcrNumber);
            if (!ecr)
                throw EReadeklUsage("--ecr wants a number from 1 to " + std::to_string(EcrCommand::MaxEcrNumber) +
                                    ", not '" + std::string(value) + "'");
            parsed.Ecr = static_cast<std::uint8_t>(*ecr);
        } else {
            // The toolkit takes its options with one dash or two.
            const std::string_view name = arg.starts_with("--") ? arg.substr(1) : arg;
            const auto option = std::find_if(toolkit.begin(), toolkit.end(),
                                              [&](const TToolkitOption& o) { return o.Name == name; });
            if (option == toolkit.end()) {
                if (arg.starts_with("-")) throw EReadeklUsage("unknown option '" + std::string(arg) + "'");
                throw EReadeklUsage("unexpected argument '" + std::string(arg) + "'");
            }
            if (option->TakesValue && ++i >= arguments.size())
                throw EReadeklUsage("option " + std::string(arg) + " needs an argument");
        }
    }
    return parsed;
}
