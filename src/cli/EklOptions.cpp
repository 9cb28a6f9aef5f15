#include "cli/EklOptions.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <iterator>
#include <set>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "platform/SystemHelp.h"
#include "text/DecimalNumber.h"
#include "transport/Ipv4Address.h"

namespace {

// The options that only some commands take, one bit each.
constexpr unsigned OptOutput = 1, OptYes = 2, OptRaw = 4, OptMaxLines = 8, OptOutputDir = 16, OptChecksum = 32,
                   OptLog = 64;

// Every option: its names, the name of its value (empty for a flag), the
// commands it belongs to (Only: 0 for every command), whether the usage line
// shows it, how synopses and messages show it, and its lines in --help. The
// order is the order of the synopses.
struct TEklOptionEntry {
    std::string_view Long, Short, Value;
    unsigned Only;
    bool InUsage;
    std::string_view Shown;
    std::string Help;
};

// Every command: its word and what it does (for --help's first sentence), from
// the table the build reads (cli/EklCommandWords.h, made from
// EklCommandWords.txt), the options of Only it takes and those it needs, and
// its lines in --help. One row for each command of that table, in its order:
// the usage line and --help follow it.
struct TEklCommandEntry : TEklCommandWords {
    unsigned Takes, Needs;
    std::string_view Help;
};

constexpr const TEklCommandWords& WordsOf(TEklCommand command) {
    for (const TEklCommandWords& words : EklCommandWords)
        if (words.Command == command) return words;
    throw std::logic_error("a command without a line in EklCommandWords.txt");
}

const TEklCommandEntry Commands[] = {
    {WordsOf(TEklCommand::Read), OptOutput | OptOutputDir | OptRaw | OptMaxLines, 0,
     SystemHelp.ReadCommand},
    {WordsOf(TEklCommand::Clear), OptYes, 0,
     "clear the EKL; asks \"Clear the EKL of ECR N? [y/N]\" on a\n"
     "terminal, refuses without one unless --yes is given"},
    {WordsOf(TEklCommand::Archive),
     OptOutput | OptOutputDir | OptYes | OptRaw | OptMaxLines | OptChecksum | OptLog, OptOutput | OptOutputDir,
     "export the EKL into FILE and clear it, on one connection:\n"
     "read it, taking an end (code 13, the end marker) only when\n"
     "the next page ends it too; write it to a temporary file\n"
     "beside FILE, flush it to disk and read it back; rename it\n"
     "to FILE, never in place of anything but an empty FILE, and\n"
     "flush the folder (each step must succeed); look at the end\n"
     "once more, the page where a new sale would appear last,\n"
     "and, while the EKL grows, read on, write and place again;\n"
     "only then clear. The export is left read-only.\n"
     "FILE must be new or empty: one that holds an earlier export\n"
     "is refused, never replaced. Asks\n"
     "\"Export and clear the EKL of ECR N into FILE? [y/N]\" on a\n"
     "terminal, refuses without one unless --yes is given"},
};
static_assert(std::size(Commands) == std::size(EklCommandWords), "one row of Commands for each command");

const TEklOptionEntry Options[] = {
    {"--output", "-o", "FILE", OptOutput, true, "-o", std::string(SystemHelp.OutputOption)},
    {"--output-dir", "", "DIR", OptOutputDir, true, "--output-dir",
     "write to a new file in DIR instead of -o FILE, named from\n"
     "the ECR and the local date and time of the run:\n"
     "ekl-ecrN-YYYY-MM-DD-HHMMSS.txt, with -2, -3, ... before\n"
     ".txt when that name is taken; the name is taken by\n"
     "creating the file, so two runs never share one, and it\n"
     "is printed on standard output and named in every message"},
    {"--yes", "-y", "", OptYes, true, "--yes", "clear without asking"},
    {"--raw", "", "", OptRaw, true, "--raw", std::string(SystemHelp.RawOption)},
    {"--max-lines", "", "N", OptMaxLines, true, "--max-lines",
     "fail with \"EKL longer than N lines\" when the journal has\n"
     "more than N lines, so a server that never ends it cannot\n"
     "fill the memory (default " + std::to_string(EcrServer::MaxJournalLines) + ")"},
    {"--checksum", "", "", OptChecksum, true, "--checksum",
     "write FILE.sha256 beside FILE in the form that\n"
     "\"sha256sum -c\" checks (run it in FILE's folder), flushed\n"
     "to disk before the clear; one that is there is replaced"},
    {"--log", "", "FILE", OptLog, true, "--log",
     "append one line about the run to FILE (JSON, README \"The\n"
     "run log\"), flushed to disk: its times, the ECR, the exit\n"
     "status and its meaning, lines, bytes, the file, its\n"
     "SHA-256, whether the EKL was cleared, the messages. A log\n"
     "that cannot be opened stops the run before the server is\n"
     "asked (exit status 5); a line that cannot be written is\n"
     "reported on stderr and leaves the exit status as it is"},
    {"--host", "", "ADDR", 0, true, "--host",
     "the ECR Server's IPv4 address (default " + std::string(EcrServer::DefaultHost) + ")"},
    {"--port", "", "N", 0, true, "--port", "its TCP port (default " + std::to_string(EcrServer::DefaultPort) + ")"},
    {"--ecr", "", "N", 0, true, "--ecr",
     "the cash register, ECR N (1 to " + std::to_string(EcrCommand::MaxEcrNumber) + ", default " +
         std::to_string(EcrCommand::EcrNumber) + ")"},
    {"--timeout", "", "SECONDS", 0, true, "--timeout", "stop the job after SECONDS (default: no limit)"},
    {"--trace", "", "", 0, true, "--trace",
     "show every block sent (>) and received (<) on stderr, as\n"
     "hex and as text (CP1251 shown as UTF-8, control bytes\n"
     "as \\xNN); a block is shown once it has gone out, one\n"
     "whose send failed ends with \"send failed\""},
    {"--quiet", "-q", "", 0, true, "-q", "no progress line on stderr"},
    {"--help", "-h", "", 0, false, "--help", "show this help and exit"},
    {"--version", "", "", 0, false, "--version", "show the version and exit"},
};

// What --help says after the options; what names the system's own things comes
// from SystemHelp.
std::string HelpEpilogue() {
    return "\n"
           "Exit status:\n"
           "  0    success (also when the clear question is answered no)\n"
           "  1    the ECR Server answered an error code, or the job failed otherwise\n"
           "  2    bad usage, or clear or archive without a terminal and without --yes\n"
           "  3    no connection to the ECR Server, or the connection failed\n"
           "  4    the --timeout ran out\n"
           "  5    the output could not be written, FILE is being written by another\n"
           "       ekl or is read-only, or (archive) FILE holds an earlier export or\n"
           "       another file took its place meanwhile, FILE.sha256 could not be\n"
           "       written, or the --log could not be opened\n"
           "  6    (archive) exported, not cleared: FILE is in place, but the clear failed\n"
           "       or was stopped, or the last look at the end failed or was stopped\n"
           "  130  cancelled by " + std::string(SystemHelp.StopRequests) + "\n"
           "An archive that ends with 1, 3, 4, 5 or 130 has cleared nothing and left an\n"
           "earlier FILE as it was, except when the folder's flush after the rename\n"
           "failed or FILE.sha256 could not be put in place (5): FILE then holds the new\n"
           "export. Once FILE is in place, a stop or a failure (during the rename and\n"
           "its flush, or the last look at the end) ends with exit status 6: FILE holds\n"
           "the EKL as read, and nothing is cleared. The --log line and, under systemd,\n"
           "the journal say what the status means in words.\n"
           "\n"
           "Errors are one line on stderr, \"ekl: \" and the message; a connection error ends\n"
           "with the server's address and port, and bytes that came from the server are\n"
           "shown converted from CP1251, control bytes as \\xNN. " + std::string(SystemHelp.StopsAndLeftovers) +
           "\n" + std::string(SystemHelp.NightlyArchive) +
           "A sale that the register records after the server has answered the last look\n"
           "at the EKL's end and before it carries out the clear (one request's way) is\n"
           "cleared without being in FILE; only the ECR Server could close that window.\n";
}

// words joined as a person lists them: "a", "a and b", "a, b and c".
std::string Listed(const std::vector<std::string_view>& words, std::string_view last = " and ") {
    std::string text;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i > 0) text += i + 1 == words.size() ? last : ", ";
        text += words[i];
    }
    return text;
}

// An option as a synopsis shows it: "-q", "--port N", "[-o FILE]".
std::string Synopsis(const TEklOptionEntry& option, bool optional) {
    std::string text(option.Shown);
    if (!option.Value.empty()) text += " " + std::string(option.Value);
    return optional ? "[" + text + "]" : text;
}

// A command with the options it takes: "archive (-o FILE | --output-dir DIR)
// [--yes] [--raw]"; of two or more needed options one is needed (they stand
// together in Options).
std::string Synopsis(const TEklCommandEntry& command) {
    std::string text(command.Word);
    int needed = 0, seen = 0;
    for (const TEklOptionEntry& option : Options) needed += (option.Only & command.Needs) ? 1 : 0;
    for (const TEklOptionEntry& option : Options) {
        if (!(option.Only & command.Takes)) continue;
        if (!(option.Only & command.Needs) || needed == 1) {
            text += " " + Synopsis(option, !(option.Only & command.Needs));
            continue;
        }
        ++seen;
        text += (seen == 1 ? " (" : " | ") + Synopsis(option, false) + (seen == needed ? ")" : "");
    }
    return text;
}

// Lines of text, the first after head padded to column, the others indented
// to it.
std::string Entry(std::string head, std::size_t column, std::string_view text) {
    head.resize(std::max(column, head.size() + 2), ' ');
    std::string out;
    std::size_t at = 0;
    while (true) {
        const std::size_t end = text.find('\n', at);
        out += (at == 0 ? head : std::string(column, ' ')) + std::string(text.substr(at, end - at)) + "\n";
        if (end == std::string_view::npos) return out;
        at = end + 1;
    }
}

// text with its spaces turned into line breaks where a line would reach width.
std::string Wrapped(std::string_view text, std::size_t width) {
    std::string out;
    std::size_t lineStart = 0;
    for (std::size_t at = 0; at < text.size();) {
        std::size_t end = text.find(' ', at);
        if (end == std::string_view::npos) end = text.size();
        if (out.size() > lineStart && out.size() - lineStart + 1 + (end - at) >= width) {
            out += '\n';
            lineStart = out.size();
        } else if (out.size() > lineStart) {
            out += ' ';
        }
        out += text.substr(at, end - at);
        at = end + 1;
    }
    return out;
}

std::string MakeUsageLine() {
    // The common options, then each command's synopsis after a bar, wrapped
    // before 80 columns.
    std::string first = "usage: ekl";
    for (const TEklOptionEntry& option : Options)
        if (!option.Only && option.InUsage) first += " " + Synopsis(option, true);
    const std::string indent(11, ' ');
    std::string text = first + "\n", line = indent;
    for (const TEklCommandEntry& command : Commands) {
        const std::string part = (&command == Commands ? "" : "| ") + Synopsis(command);
        if (line.size() > indent.size() && line.size() + 1 + part.size() >= 80) {
            text += line + "\n";
            line = indent;
        }
        if (line.size() > indent.size()) line += " ";
        line += part;
    }
    return text + line + "\nTry 'ekl --help' for more.\n";
}

// The commands that take option, one bit each by their place in Commands; 0
// for a common option.
unsigned Takers(const TEklOptionEntry& option) {
    unsigned takers = 0;
    for (const TEklCommandEntry& command : Commands)
        if (option.Only & command.Takes) takers |= 1u << (&command - Commands);
    return takers;
}

std::string MakeHelpText() {
    std::string text;
    for (const TEklCommandEntry& command : Commands)
        text += (&command == Commands ? "Usage: ekl [OPTIONS] " : "  or:  ekl [OPTIONS] ") + Synopsis(command) + "\n";
    std::vector<std::string_view> does;
    for (const TEklCommandEntry& command : Commands) does.push_back(command.Does);
    std::string first = Listed(does, " or ") + " the EKL (electronic journal) of ECR " +
                        std::to_string(EcrCommand::EcrNumber) + ", or of ECR N with --ecr N, through the ECR Server.";
    first[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(first[0])));
    text += Wrapped(first, 80) + "\n\nCommands:\n";
    for (const TEklCommandEntry& command : Commands) text += Entry("  " + std::string(command.Word), 18, command.Help);
    text += "\n";
    // The options grouped by the commands they belong to, in the order of their
    // first option; the common ones last.
    std::vector<unsigned> groups;
    for (const TEklOptionEntry& option : Options)
        if (const unsigned takers = Takers(option);
            takers && std::find(groups.begin(), groups.end(), takers) == groups.end())
            groups.push_back(takers);
    groups.push_back(0);
    for (const unsigned takers : groups) {
        std::vector<std::string_view> of;
        for (const TEklCommandEntry& command : Commands)
            if (takers & (1u << (&command - Commands))) of.push_back(command.Word);
        text += takers ? "Options of " + Listed(of) + ":\n" : "Common options:\n";
        for (const TEklOptionEntry& option : Options) {
            if (Takers(option) != takers) continue;
            std::string head = "  " + (option.Short.empty() ? std::string() : std::string(option.Short) + ", ") +
                               std::string(option.Long) + (option.Value.empty() ? "" : " " + std::string(option.Value));
            text += Entry(head, 21, option.Help);
        }
    }
    text += "Each option may be given once.\n";
    return text + HelpEpilogue();
}

std::uint32_t Number(std::string_view option, std::string_view text, std::uint32_t max) {
    if (const auto value = ParseDecimal(text, 1, max)) return *value;
    throw EEklUsage(std::string(option) + " wants a number from 1 to " + std::to_string(max) + ", not '" +
                    std::string(text) + "'");
}

// The long name of an option that has a short one too; any other text as it is.
std::string_view LongName(std::string_view name) {
    for (const TEklOptionEntry& option : Options)
        if (!option.Short.empty() && name == option.Short) return option.Long;
    return name;
}

// The options of some commands only (their bits) that o holds.
unsigned GivenOptions(const TEklOptions& o) {
    return (o.OutputFile.empty() ? 0 : OptOutput) | (o.OutputDir.empty() ? 0 : OptOutputDir) | (o.Raw ? OptRaw : 0) |
           (o.MaxLines != 0 ? OptMaxLines : 0) | (o.Yes ? OptYes : 0) | (o.Checksum ? OptChecksum : 0) |
           (o.LogFile.empty() ? 0 : OptLog);
}

// Refuses options that command does not take, and a missing one it needs.
void CheckCommandOptions(const TEklCommandEntry& command, unsigned given) {
    if (command.Needs && !(command.Needs & given)) {
        std::vector<std::string> needed;
        for (const TEklOptionEntry& option : Options)
            if (option.Only & command.Needs) needed.push_back(Synopsis(option, false));
        throw EEklUsage(std::string(command.Word) + " needs " +
                        Listed(std::vector<std::string_view>(needed.begin(), needed.end()), " or "));
    }
    if ((given & OptOutput) && (given & OptOutputDir))
        throw EEklUsage("-o FILE and --output-dir DIR exclude each other");
    if (!(given & ~command.Takes)) return;
    // Every option the command does not take is named, the owner being the
    // first command that takes the first of them.
    std::vector<std::string_view> names;
    std::string_view owner;
    for (const TEklOptionEntry& option : Options) {
        if (!option.Only || (option.Only & command.Takes)) continue;
        names.push_back(option.Shown);
        for (const TEklCommandEntry& other : Commands)
            if (owner.empty() && (other.Takes & option.Only)) owner = other.Word;
    }
    throw EEklUsage(Listed(names) + (names.size() == 1 ? " belongs to " : " belong to ") + std::string(owner) +
                    ", not to " + std::string(command.Word));
}

}  // namespace

TEklOptions ParseEklOptions(const std::vector<std::string>& arguments) {
    TEklOptions o;
    std::set<std::string_view> seen;  // the options given so far, by their long names
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view arg = arguments[i];
        std::string_view given = arg;  // the option's name as given, for messages
        std::string inlineValue;
        bool hasInline = false;
        if (arg.starts_with("--")) {
            if (auto eq = arg.find('='); eq != std::string_view::npos) {
                given = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
                hasInline = true;
            }
        }
        const std::string_view name = LongName(given);
        // Each option at most once, as in ecr-server-sim: of two -o FILE or two
        // --host ADDR neither is more likely meant.
        auto once = [&] {
            if (!seen.insert(name).second) throw EEklUsage("option " + std::string(given) + " is given twice");
        };
        auto value = [&]() -> std::string {
            once();
            if (hasInline) return inlineValue;
            if (i + 1 >= arguments.size())
                throw EEklUsage("option " + std::string(given) + " needs an argument");
            return arguments[++i];
        };
        auto flag = [&](bool& target) {
            if (hasInline) throw EEklUsage("option " + std::string(given) + " takes no argument");
            once();
            target = true;
        };

        if (name == "--host") {
            o.Host = value();
            if (!ParseIpv4Address(o.Host, TIpv4Text::Dotted))
                throw EEklUsage("--host wants an IPv4 address such as 127.0.0.1, not '" + o.Host + "'");
        }
        else if (name == "--port") o.Port = static_cast<std::uint16_t>(Number(given, value(), 65535));
        else if (name == "--ecr") o.Ecr = static_cast<std::uint8_t>(Number(given, value(), EcrCommand::MaxEcrNumber));
        else if (name == "--timeout") o.TimeoutSeconds = Number(given, value(), 24 * 3600 * 365);
        else if (name == "--trace") flag(o.Trace);
        else if (name == "--quiet") flag(o.Quiet);
        else if (name == "--help") flag(o.Help);
        else if (name == "--version") flag(o.Version);
        else if (name == "--output") {
            o.OutputFile = value();
            if (o.OutputFile.empty()) throw EEklUsage("option " + std::string(given) + " needs a file name");
        } else if (name == "--output-dir") {
            o.OutputDir = value();
            if (o.OutputDir.empty()) throw EEklUsage("option " + std::string(given) + " needs a folder name");
        } else if (name == "--log") {
            o.LogFile = value();
            if (o.LogFile.empty()) throw EEklUsage("option " + std::string(given) + " needs a file name");
        } else if (name == "--checksum") flag(o.Checksum);
        else if (name == "--raw") flag(o.Raw);
        else if (name == "--max-lines") o.MaxLines = Number(given, value(), UINT32_MAX);
        else if (name == "--yes") flag(o.Yes);
        else if (arg.starts_with("-") && arg.size() > 1)
            throw EEklUsage("unknown option '" + std::string(arg) + "'");
        else if (o.Command != TEklCommand::None)
            throw EEklUsage("unexpected argument '" + std::string(arg) + "'");
        else {
            const auto* command = std::find_if(std::begin(Commands), std::end(Commands),
                                               [&](const TEklCommandEntry& c) { return arg == c.Word; });
            if (command == std::end(Commands)) throw EEklUsage("unknown command '" + std::string(arg) + "'");
            o.Command = command->Command;
        }
    }
    if (o.Help || o.Version) return o;
    const auto* command = std::find_if(std::begin(Commands), std::end(Commands),
                                       [&](const TEklCommandEntry& c) { return c.Command == o.Command; });
    if (command == std::end(Commands)) {
        std::vector<std::string_view> words;
        for (const TEklCommandEntry& c : Commands) words.push_back(c.Word);
        throw EEklUsage("no command given (" + Listed(words, " or ") + ")");
    }
    CheckCommandOptions(*command, GivenOptions(o));
    // The export is read back from its file before the clear.
    if (o.Command == TEklCommand::Archive && o.OutputFile == EklStandardOutput)
        throw EEklUsage("archive exports into a FILE, not to standard output (-o -)");
    return o;
}

const std::string& EklUsageLine() {
    static const std::string text = MakeUsageLine();
    return text;
}

const std::string& EklHelpText() {
    static const std::string text = MakeHelpText();
    return text;
}
