#include "sim/SimOptions.h"

#include <optional>
#include <set>
#include <string_view>

#include "protocol/EcrSrvConstants.h"
#include "sim/SimJournal.h"
#include "text/DecimalNumber.h"

namespace {

constexpr std::uint32_t MaxGenerate = SimJournal::MaxLines;
constexpr std::uint32_t MaxDelayMs = 600'000;
constexpr std::uint32_t MaxTransientCount = 1'000'000;
constexpr std::uint32_t MaxGrowCount = 1'000'000;
constexpr std::string_view ClearTarget = "clear";

[[noreturn]] void Bad(const std::string& message) { throw ESimUsage(message); }

std::uint32_t Number(std::string_view text, std::uint32_t low, std::uint32_t high,
                     const std::string& what) {
    if (const auto value = ParseDecimal(text, low, high)) return *value;
    Bad(what + " takes a number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" +
        std::string(text) + "'");
}

// "A:B" into its two numbers.
void Pair(std::string_view text, const std::string& option, std::string_view shape,
          std::string_view& first, std::string_view& second) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos)
        Bad(option + " takes " + std::string(shape) + ", not '" + std::string(text) + "'");
    first = text.substr(0, colon);
    second = text.substr(colon + 1);
}

// The register of a "--journal N:FILE" (N: one to three digits), nullopt for a
// plain file name. A number out of range is refused rather than taken for a name.
std::optional<std::uint8_t> EcrOfJournal(std::string_view value) {
    const std::size_t colon = value.find(':');
    if (colon == 0 || colon == std::string_view::npos || colon > 3) return std::nullopt;
    const std::string_view digits = value.substr(0, colon);
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    return static_cast<std::uint8_t>(
        Number(digits, 1, EcrCommand::MaxEcrNumber, "'--journal' N in N:FILE"));
}

// index: a data request's index, or "clear" for the clear request.
void AddFault(SimOptions& options, const std::string& option, std::string_view indexText,
              const std::string& what, SimFault fault) {
    if (indexText == ClearTarget) {
        if (options.ClearFault.What != SimFault::None) Bad(option + ": the clear request already has a fault");
        options.ClearFault = fault;
        return;
    }
    const std::uint32_t index = Number(indexText, 1, UINT32_MAX, what);
    if (!options.Faults.emplace(index, fault).second)
        Bad(option + ": data request " + std::to_string(index) + " already has a fault");
}

// How an option takes its value: none, one (the option at most once), or one per
// use of an option that may be repeated (a fault or growth per index).
enum class Takes { Nothing, Once, Each };

// One option: its name, how it takes its value, and what it does with it (option
// is its name, for messages).
struct OptionRule {
    std::string_view Name;
    Takes What;
    void (*Apply)(SimOptions& options, const std::string& option, const std::string& value);
};

std::string Quoted(const std::string& option) { return "'" + option + "'"; }

template <SimFault::Kind Kind>
void AddIndexFault(SimOptions& options, const std::string& option, const std::string& value) {
    AddFault(options, option, value, Quoted(option), SimFault{Kind});
}

const OptionRule Rules[] = {
    {"--help", Takes::Nothing, [](SimOptions& o, const std::string&, const std::string&) { o.Help = true; }},
    {"--version", Takes::Nothing, [](SimOptions& o, const std::string&, const std::string&) { o.Version = true; }},
    {"--port", Takes::Once,
     [](SimOptions& o, const std::string& option, const std::string& value) {
         o.Port = static_cast<std::uint16_t>(Number(value, 0, 65535, Quoted(option)));
     }},
    {"--ecrs", Takes::Once,
     [](SimOptions& o, const std::string& option, const std::string& value) {
         o.Ecrs = static_cast<std::uint8_t>(Number(value, 1, EcrCommand::MaxEcrNumber, Quoted(option)));
     }},
    {"--journal", Takes::Each,
     [](SimOptions& o, const std::string&, const std::string& value) {
         if (value.empty()) Bad("'--journal' needs a file name");
         if (const auto ecr = EcrOfJournal(value)) {
             const std::string file = value.substr(value.find(':') + 1);
             if (file.empty()) Bad("'--journal' needs a file name after '" + value + "'");
             if (!o.EcrJournalFiles.emplace(*ecr, file).second)
                 Bad("'--journal': ECR " + std::to_string(*ecr) + " already has a journal");
             return;
         }
         if (!o.JournalFile.empty()) Bad("option '--journal' is given twice");
         o.JournalFile = value;
     }},
    {"--journal-encoding", Takes::Once,
     [](SimOptions& o, const std::string&, const std::string& value) {
         if (value != "utf-8" && value != "cp1251")
             Bad("'--journal-encoding' takes utf-8 or cp1251, not '" + value + "'");
         o.JournalEncoding = value;
     }},
    {"--generate", Takes::Once,
     [](SimOptions& o, const std::string& option, const std::string& value) {
         o.GenerateCount = Number(value, 0, MaxGenerate, Quoted(option));
     }},
    {"--end", Takes::Once,
     [](SimOptions& o, const std::string&, const std::string& value) {
         if (value == "marker") o.End = SimEndMode::Marker;
         else if (value == "code13") o.End = SimEndMode::Code13;
         else Bad("'--end' takes marker or code13, not '" + value + "'");
     }},
    {"--transient", Takes::Once,
     [](SimOptions& o, const std::string& option, const std::string& value) {
         const std::string quoted = Quoted(option);
         std::string_view code, count;
         Pair(value, quoted, "CODE:COUNT", code, count);
         o.TransientCode = static_cast<std::uint8_t>(Number(code, 0, 255, quoted + " CODE"));
         if (!IsTransientEcrError(o.TransientCode))
             Bad(quoted + " CODE must be 10, 17 or 21, not " + std::string(code));
         o.TransientCount = Number(count, 0, MaxTransientCount, quoted + " COUNT");
     }},
    {"--fail", Takes::Each,
     [](SimOptions& o, const std::string& option, const std::string& value) {
         const std::string quoted = Quoted(option);
         std::string_view index, code;
         Pair(value, quoted, "INDEX:CODE", index, code);
         const SimFault fault{SimFault::Fail, static_cast<std::uint8_t>(Number(code, 1, 255, quoted + " CODE"))};
         // The client resends on these codes, so a fixed one would never end.
         if (IsTransientEcrError(fault.Code))
             Bad(quoted + " CODE must not be 10, 17 or 21 (use --transient for those)");
         AddFault(o, option, index, quoted + " INDEX", fault);
     }},
    {"--stall", Takes::Each, &AddIndexFault<SimFault::Stall>},
    {"--drop", Takes::Each, &AddIndexFault<SimFault::Drop>},
    {"--short-reply", Takes::Each, &AddIndexFault<SimFault::ShortReply>},
    {"--grow", Takes::Each,
     [](SimOptions& o, const std::string& option, const std::string& value) {
         const std::string quoted = Quoted(option);
         std::string_view index, count;
         Pair(value, quoted, "INDEX:COUNT", index, count);
         const std::uint32_t at = Number(index, 1, UINT32_MAX, quoted + " INDEX");
         if (!o.Grow.emplace(at, Number(count, 1, MaxGrowCount, quoted + " COUNT")).second)
             Bad(option + ": data request " + std::to_string(at) + " already grows the journal");
     }},
    {"--fault-connection", Takes::Once,
     [](SimOptions& o, const std::string& option, const std::string& value) {
         o.FaultConnection = Number(value, 1, UINT32_MAX, Quoted(option));
     }},
    {"--deny-set", Takes::Nothing, [](SimOptions& o, const std::string&, const std::string&) { o.DenySet = true; }},
    {"--delay", Takes::Once,
     [](SimOptions& o, const std::string& option, const std::string& value) {
         o.DelayMs = Number(value, 0, MaxDelayMs, Quoted(option));
     }},
    {"--log", Takes::Nothing, [](SimOptions& o, const std::string&, const std::string&) { o.Log = true; }},
};

const OptionRule* FindRule(std::string_view name) {
    for (const OptionRule& rule : Rules)
        if (rule.Name == name) return &rule;
    return nullptr;
}

}  // namespace

SimFault SimOptions::FaultAt(std::uint32_t index) const {
    const auto found = Faults.find(index);
    return found == Faults.end() ? SimFault{} : found->second;
}

std::uint32_t SimOptions::GrowAt(std::uint32_t index) const {
    const auto found = Grow.find(index);
    return found == Grow.end() ? 0 : found->second;
}

SimOptions ParseSimOptions(const std::vector<std::string>& arguments) {
    SimOptions options;
    std::set<std::string> seen;  // the options given so far

    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string option = arguments[i];
        std::optional<std::string> value;
        if (const std::size_t equals = option.find('='); option.starts_with("--") && equals != std::string::npos) {
            value = option.substr(equals + 1);
            option.resize(equals);
        }
        const OptionRule* rule = FindRule(option);
        if (!rule)
            Bad(option.starts_with("-") ? "unknown option '" + option + "'" : "unexpected argument '" + option + "'");
        if (rule->What == Takes::Nothing && value) Bad("option '" + option + "' takes no value");
        if (!seen.insert(option).second && rule->What != Takes::Each) Bad("option '" + option + "' is given twice");
        if (rule->What != Takes::Nothing && !value) {
            if (i + 1 >= arguments.size()) Bad("option '" + option + "' needs a value");
            value = arguments[++i];
        }
        rule->Apply(options, option, value.value_or(""));
    }

    const bool journalGiven = !options.JournalFile.empty();
    const bool generateGiven = seen.count("--generate") != 0;
    if (journalGiven && generateGiven) Bad("'--journal' and '--generate' exclude each other");
    if (seen.count("--journal-encoding") != 0 && seen.count("--journal") == 0)
        Bad("'--journal-encoding' needs '--journal'");
    if (!options.EcrJournalFiles.empty() && options.EcrJournalFiles.rbegin()->first > options.Ecrs)
        Bad("'--journal': ECR " + std::to_string(options.EcrJournalFiles.rbegin()->first) +
            " is not served (--ecrs " + std::to_string(options.Ecrs) + ")");
    options.Source = journalGiven    ? SimJournalSource::File
                     : generateGiven ? SimJournalSource::Generated
                                     : SimJournalSource::Sample;
    return options;
}

std::string SimVersionText() { return std::string("ecr-server-sim ") + READEKL_VERSION; }

std::string SimHelpText() {
    const std::string max = std::to_string(SimJournal::MaxLineBytes);
    const std::string port = std::to_string(EcrServer::DefaultPort);
    return R"(Usage: ecr-server-sim [OPTION]...
A simulated ECR Server with one cash register (ECR 1), or several, and their
electronic journals, for demos, tests and benchmarks. It listens on 127.0.0.1
only and prints "ecr-server-sim listening on 127.0.0.1:PORT" once it accepts
connections.

A client takes a SET with COP_REQ (command 1) for an ECR and holds it until its
connection closes; it reads that ECR's journal with data requests (command 4,
payload "35;INDEX;", four lines a reply) and empties it with clear (command 11).
Each ECR has its own journal and its own SETs.

Server:
  --port N              listen on port N (default )" + port + R"(; 0 picks a free port)
  --delay MS            wait MS milliseconds before every reply (0 to 600000)
  --ecrs N              serve ECR 1 to ECR N (1 to 255; default 1)
  --log                 one line on stderr per request and per reply, and one
                        when a connection opens, closes, stalls, is dropped or
                        is refused; a client's bytes are shown from CP1251 in
                        UTF-8, control bytes as \xNN

Journal (one of; the default is a built-in sample of a few receipts; every ECR
gets a copy of its own, so clearing one leaves the others):
  --journal FILE        serve the lines of a text file; the file is never written
  --journal N:FILE      ECR N serves FILE instead (N from 1 to --ecrs; besides
                        any of the others; may be repeated for other ECRs). A
                        plain FILE whose name begins with digits and a colon
                        is written ./FILE
  --journal-encoding E  the file's code page: utf-8 (default) or cp1251; lines
                        travel in CP1251
  --generate N          serve N generated receipt lines (the same N lines every
                        run; 0 to )" + std::to_string(SimJournal::MaxLines) + R"()
  --end MODE            how the journal ends: marker (default) puts a field "00"
                        right after the last line, in the reply that holds it
                        when that reply has a free line, otherwise as the only
                        line of the next reply; code13 sends no marker. Either
                        way every index past the end answers code 13

  A journal line has at most )" + max + R"( bytes in CP1251 (so that a reply always
  holds four of them after "35;INDEX;"), contains no ';' and does not begin
  with "00"; a journal has at most )" + std::to_string(SimJournal::MaxLines) + R"( lines. A file is read line
  by line and refused at its first bad line, naming the file and the line; a
  file that cannot be read is refused naming the file and the reason.
  With --end code13 a last reply with fewer than four lines leaves fields
  missing, which a client reads as empty lines.

Faults (INDEX is the index of a data request, or "clear" for the clear request
with --fail, --stall, --drop and --short-reply; a fault applies every time that
index is asked for, on every connection (or the one --fault-connection names) and for every ECR, and a clear request with a fault leaves
the journal as it was):
  --transient CODE:COUNT  answer each data and clear request COUNT times with
                        CODE (10, 17 or 21) before its real reply; COP_REQ is
                        never affected, as a client does not resend it
  --fail INDEX:CODE     answer data request INDEX with error code CODE (1 to 255,
                        not 10, 17 or 21); may be repeated
  --stall INDEX         never answer data request INDEX; the connection stays
                        open until the client closes it; may be repeated
  --drop INDEX          send the length byte and the first 3 bytes of the reply
                        to data request INDEX, then close; may be repeated
  --short-reply INDEX   answer data request INDEX with a 3-byte block (no error
                        code byte); may be repeated
  --fault-connection N  the faults above apply to connection N only (numbered
                        from 1, as --log shows them), so a later client reads
                        the journal as it is
  --deny-set            answer every COP_REQ with code 2 (SET taken)
  --grow INDEX:COUNT    after each reply to data request INDEX, append COUNT
                        lines "Added sale 1", 2, ... to the journal (1 to
                        1000000), as a sale made while a client reads; may be
                        repeated
  Each index takes one fault. Transient replies come first, then the fault.

Other:
  --help                show this text and exit
  --version             show the version and exit

Replies carry the request's first four header bytes with the error code in the
fifth: 2 SET held by another connection or --deny-set, 4 request without the
SET, 5 data payload other than "35;INDEX;" (or a block shorter than its five
header bytes), 13 past the end of the journal, 14 unknown command, 20 an ECR
it does not serve (other than 1 to --ecrs).

A connection for which no thread can be made (process or memory limits) is
closed at once, and logged with --log; the others are served on.

Exit status: 0 after SIGINT, SIGTERM or SIGHUP (also while the journal still
loads), 1 when the journal cannot be loaded or the port cannot be taken, 2 for
a bad command line.

Examples:
  the sample journal on port )" + port + R"(:
    ecr-server-sim

  the same on a free port (read it from the listening line):
    ecr-server-sim --port 0

  a journal kept in a CP1251 text file:
    ecr-server-sim --journal ekl.txt --journal-encoding cp1251

  400,000 generated lines, ended by code 13 instead of a marker:
    ecr-server-sim --generate 400000 --end code13

  three transient replies before each reply, and code 22 at request 5:
    ecr-server-sim --transient 17:3 --fail 5:22

  no answer to request 3, with a log of every request on stderr:
    ecr-server-sim --stall 3 --log

  a broken reply to request 3, a 3-byte one to request 5, 50 ms before each:
    ecr-server-sim --drop 3 --short-reply 5 --delay 50

  every SET refused, as when another client holds it:
    ecr-server-sim --deny-set

  two sales right after the reply to request 2, and code 22 to every clear:
    ecr-server-sim --grow 2:2 --fail clear:22

  three registers: ECR 2 serves ekl2.txt, ECR 1 and ECR 3 the sample:
    ecr-server-sim --ecrs 3 --journal 2:ekl2.txt
)";
}
