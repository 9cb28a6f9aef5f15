#include "cli/EklOptions.h"

#include <cstdint>
#include <set>
#include <string_view>
#include <utility>

#include "platform/DecimalNumber.h"
#include "transport/Ipv4Address.h"

const char* const EklUsageLine =
    "usage: ekl [--host ADDR] [--port N] [--timeout SECONDS] [--trace] [-q]\n"
    "           read [-o FILE] [--raw] [--max-lines N] | clear [--yes]\n"
    "           | archive -o FILE [--yes] [--raw] [--max-lines N]\n"
    "Try 'ekl --help' for more.\n";

const char* const EklHelpText =
    "Usage: ekl [OPTIONS] read [-o FILE] [--raw] [--max-lines N]\n"
    "  or:  ekl [OPTIONS] clear [--yes]\n"
    "  or:  ekl [OPTIONS] archive -o FILE [--yes] [--raw]\n"
    "Reads, clears or archives the EKL (electronic journal) of ECR 1 through the ECR\n"
    "Server.\n"
    "\n"
    "Commands:\n"
    "  read            write the EKL lines, one per line, to standard output\n"
    "  clear           clear the EKL; asks \"Clear the EKL of ECR 1? [y/N]\" on a\n"
    "                  terminal, refuses without one unless --yes is given\n"
    "  archive         export the EKL into FILE and clear it, on one connection:\n"
    "                  read it, write it to a temporary file beside FILE, flush it\n"
    "                  to disk and read it back; read again from the page where\n"
    "                  the EKL ended (or from the first page with missing fields)\n"
    "                  and, until a look finds all of it as the look before, read\n"
    "                  on and write again; take code 13 as the end only when the\n"
    "                  next page answers 13 too; rename the file over FILE, flush\n"
    "                  the folder (each step must succeed), and only then clear.\n"
    "                  FILE must be new or empty: one that holds an earlier export\n"
    "                  is refused, never replaced. Asks\n"
    "                  \"Export and clear the EKL of ECR 1 into FILE? [y/N]\" on a\n"
    "                  terminal, refuses without one unless --yes is given\n"
    "\n"
    "Options of read and archive:\n"
    "  -o, --output FILE  write to FILE instead; FILE is replaced only when the whole\n"
    "                     read succeeded (a temporary file beside it is flushed,\n"
    "                     read back and renamed over it); a FILE that is not a\n"
    "                     regular file (/dev/null, a FIFO) is written directly\n"
    "                     (read only: archive wants a regular file or a new name);\n"
    "                     only a FIFO without a reader is waited for (within\n"
    "                     --timeout), anything else that cannot be opened fails;\n"
    "                     a symbolic link is written through: the file it points\n"
    "                     to is replaced or created, the link stays. While one ekl\n"
    "                     writes FILE, another that would write it is refused\n"
    "                     (\"FILE is being written by another ekl\")\n"
    "  --raw              the bytes as the server sends them (CP1251) with CR LF line\n"
    "                     ends, instead of UTF-8 with LF\n"
    "  --max-lines N      fail with \"EKL longer than N lines\" when the journal has\n"
    "                     more than N lines, so a server that never ends it cannot\n"
    "                     fill the memory (default 10000000)\n"
    "Options of clear and archive:\n"
    "  -y, --yes          clear without asking\n"
    "Common options:\n"
    "  --host ADDR        the ECR Server's IPv4 address (default 127.0.0.1)\n"
    "  --port N           its TCP port (default 4999)\n"
    "  --timeout SECONDS  stop the job after SECONDS (default: no limit)\n"
    "  --trace            show every block sent (>) and received (<) on stderr, as\n"
    "                     hex and as text (CP1251 shown as UTF-8, control bytes\n"
    "                     as \\xNN); a block is shown once it has gone out, one\n"
    "                     whose send failed ends with \"send failed\"\n"
    "  -q, --quiet        no progress line on stderr\n"
    "  -h, --help         show this help and exit\n"
    "  --version          show the version and exit\n"
    "Each option may be given once.\n"
    "\n"
    "Exit status:\n"
    "  0    success (also when the clear question is answered no)\n"
    "  1    the ECR Server answered an error code, or the job failed otherwise\n"
    "  2    bad usage, or clear or archive without a terminal and without --yes\n"
    "  3    no connection to the ECR Server, or the connection failed\n"
    "  4    the --timeout ran out\n"
    "  5    the output could not be written, FILE is being written by another\n"
    "       ekl, or (archive) FILE holds an earlier export\n"
    "  6    (archive) exported, not cleared: FILE is complete, but the clear failed\n"
    "       or was stopped\n"
    "  130  cancelled by Ctrl-C (SIGINT), SIGTERM or SIGHUP\n"
    "An archive that ends with 1, 3, 4, 5 or 130 has cleared nothing and left an\n"
    "earlier FILE as it was, except when the folder's flush after the rename\n"
    "failed (5): FILE then holds the new export. A stop during the rename waits\n"
    "for it and its flush: FILE holds the complete new export, nothing is\n"
    "cleared, exit status 6.\n"
    "\n"
    "Errors are one line on stderr, \"ekl: \" and the message; a connection error ends\n"
    "with the server's address and port, and bytes that came from the server are\n"
    "shown converted from CP1251, control bytes as \\xNN. Ctrl-C, SIGTERM and SIGHUP\n"
    "end ekl whatever it waits for (the server, the clear question, a reader of the\n"
    "output that does not read) and leave no temporary file; on Linux the\n"
    "temporary file has no name until its rename, so a kill -9 leaves none either.\n"
    "\n"
    "Nightly export, clearing only what is safely in the file (crontab line; % must\n"
    "be escaped there):\n"
    "  0 2 * * * ekl archive --yes --timeout 600 -o /var/lib/ekl/ekl-$(date +\\%F).txt\n"
    "Run again the same day, it refuses the day's FILE (exit status 5): give the\n"
    "run by hand another name.\n"
    "A sale made after the last check of the EKL's end and before the clear reaches\n"
    "the server (the rename, the flush of the folder and one request's way) is\n"
    "cleared without being in FILE; only the ECR Server could close that window.\n";

namespace {

std::uint32_t Number(std::string_view option, std::string_view text, std::uint32_t max) {
    if (const auto value = ParseDecimal(text, 1, max)) return *value;
    throw EEklUsage(std::string(option) + " wants a number from 1 to " + std::to_string(max) + ", not '" +
                    std::string(text) + "'");
}

// The long name of an option that has a short one too; any other text as it is.
std::string_view LongName(std::string_view name) {
    static constexpr std::pair<std::string_view, std::string_view> Short[] = {
        {"-q", "--quiet"}, {"-h", "--help"}, {"-o", "--output"}, {"-y", "--yes"}};
    for (const auto& [shortName, longName] : Short)
        if (name == shortName) return longName;
    return name;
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
        else if (name == "--timeout") o.TimeoutSeconds = Number(given, value(), 24 * 3600 * 365);
        else if (name == "--trace") flag(o.Trace);
        else if (name == "--quiet") flag(o.Quiet);
        else if (name == "--help") flag(o.Help);
        else if (name == "--version") flag(o.Version);
        else if (name == "--output") {
            o.OutputFile = value();
            if (o.OutputFile.empty()) throw EEklUsage("option " + std::string(given) + " needs a file name");
        } else if (name == "--raw") flag(o.Raw);
        else if (name == "--max-lines") o.MaxLines = Number(given, value(), UINT32_MAX);
        else if (name == "--yes") flag(o.Yes);
        else if (arg.starts_with("-") && arg.size() > 1)
            throw EEklUsage("unknown option '" + std::string(arg) + "'");
        else if (o.Command != TEklCommand::None)
            throw EEklUsage("unexpected argument '" + std::string(arg) + "'");
        else if (arg == "read") o.Command = TEklCommand::Read;
        else if (arg == "clear") o.Command = TEklCommand::Clear;
        else if (arg == "archive") o.Command = TEklCommand::Archive;
        else throw EEklUsage("unknown command '" + std::string(arg) + "'");
    }
    if (o.Help || o.Version) return o;
    if (o.Command == TEklCommand::None) throw EEklUsage("no command given (read, clear or archive)");
    if (o.Command == TEklCommand::Archive && o.OutputFile.empty()) throw EEklUsage("archive needs -o FILE");
    if (o.Command == TEklCommand::Clear && (o.Raw || !o.OutputFile.empty() || o.MaxLines != 0))
        throw EEklUsage("-o, --raw and --max-lines belong to read, not to clear");
    if (o.Command == TEklCommand::Read && o.Yes) throw EEklUsage("--yes belongs to clear, not to read");
    return o;
}
