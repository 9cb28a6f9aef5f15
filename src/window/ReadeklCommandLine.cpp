#include "window/ReadeklCommandLine.h"

#include <algorithm>

#include "protocol/EcrSrvConstants.h"
#include "text/DecimalNumber.h"
#include "window/WindowCommands.h"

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
            "Keyboard shortcuts in the window:\n";
    help += ShortcutListUtf8();
    help += "\n"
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
