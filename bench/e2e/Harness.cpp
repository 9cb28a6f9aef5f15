// ekl-bench: the end-to-end read benchmark behind `make bench`. It starts the
// simulator with a generated journal and, round by round, runs the floor client
// and each client under test one after another (A, B, C, ... A, B, C, ...), so that
// a drift of the machine touches every client alike; it prints the median and the
// spread of each, and the ratio to the floor of the same round. Every client is
// timed as a whole process from start to exit, except the window, which times
// itself from the click to the filled memo and counts the paints of its status
// line: a window read whose count is not painted live (at least 20 times a
// second) fails the benchmark.
//
//   ekl-bench [--lines N] [--rounds R] [--figures FILE] [--scale N,N,...] [--scale-rounds R] [--cpus LIST]
//             [--window-scale N,N,...]
//
// Placement: the simulator runs on the first CPU of LIST (default: the CPUs this
// process may use) and every client on the others, so that a round's ratio does
// not depend on where the scheduler put them; a blocking client that shares the
// simulator's CPU is faster than on its own. The same clients are then run on
// the simulator's CPU, as rows of their own, with their own floor.
//
// Then the scale: ekl read -q -o FILE and ekl archive of journals of each size
// (default 4000 to 4,000,000 lines), each run into a new file, removed after
// it; the time per line and peak memory against twice the journal's wire bytes
// and 8 MiB.
//
// Each window run also goes on as a technician would (readekl-bench-window
// --steps): Find of the last receipt from the top, F3, Shift+F3, Save and
// Archive, each with its time, its longest freeze of the UI and its peak
// memory; the window is run so at N lines in every round and, scale rounds
// times, at each size of --window-scale (default 4,000,000 lines).
//
// The window's read has the fixed endpoint 127.0.0.1:4999, so for each of its runs
// a second simulator is started there; while something else listens on 4999 the
// run waits, and fails after 2 minutes.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Run {
    double Seconds = 0;
    double CpuSeconds = 0;  // user and system, every thread's
    long MaxRssKiB = 0;
    std::string Stdout;
};

// Unwinds to main, so that the simulators are stopped on the way.
[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

// A set of CPUs for a child, or none (any CPU this process may use).
using TCpus = std::vector<int>;

// Keeps the calling process (a child before exec) on cpus.
void Pin(const TCpus& cpus) {
    if (cpus.empty()) return;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (const int c : cpus) CPU_SET(c, &set);
    if (::sched_setaffinity(0, sizeof set, &set) != 0) std::_Exit(126);
}

// Runs argv to its end on cpus with stdout to outPath (or captured when outPath
// is empty); fails the benchmark when it does not exit with 0.
Run RunProcess(const std::vector<std::string>& argv, const TCpus& cpus, const std::string& outPath = "/dev/null") {
    int pipeFds[2] = {-1, -1};
    if (outPath.empty() && ::pipe(pipeFds) != 0) Fail("pipe failed");
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) Fail("fork failed");
    if (pid == 0) {
        Pin(cpus);
        const int out = outPath.empty() ? pipeFds[1] : ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        if (outPath.empty()) ::close(pipeFds[0]);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execv(args[0], args.data());
        std::_Exit(127);
    }
    Run run;
    if (outPath.empty()) {
        ::close(pipeFds[1]);
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) run.Stdout.append(buffer, static_cast<std::size_t>(n));
        ::close(pipeFds[0]);
    }
    int status = 0;
    rusage usage{};
    if (::wait4(pid, &status, 0, &usage) != pid) Fail("wait4 failed");
    run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.MaxRssKiB = usage.ru_maxrss;
    run.CpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                     static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Fail(argv[0] + " failed (status " + std::to_string(status) + ")");
    return run;
}

bool SomethingListens(std::uint16_t port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool listens = ::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof peer) == 0;
    ::close(fd);
    return listens;
}

// The simulator as a child, stopped with SIGTERM when this goes.
class Simulator {
public:
    Simulator(long lines, std::uint16_t port, const TCpus& cpus) {
        int fds[2];
        if (::pipe(fds) != 0) Fail("pipe failed");
        FPid = ::fork();
        if (FPid == 0) {
            // Also when the benchmark is killed: no simulator outlives it.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            Pin(cpus);
            ::dup2(fds[1], 1);
            ::close(fds[0]);
            const std::string count = std::to_string(lines), portText = std::to_string(port);
            ::execl(ECR_SERVER_SIM_PATH, ECR_SERVER_SIM_PATH, "--generate", count.c_str(), "--port",
                    portText.c_str(), static_cast<char*>(nullptr));
            std::_Exit(127);
        }
        ::close(fds[1]);
        std::string said;
        char c;
        while (said.find('\n') == std::string::npos && ::read(fds[0], &c, 1) == 1) said += c;
        ::close(fds[0]);
        const auto colon = said.rfind(':');
        if (said.find("listening on") == std::string::npos || colon == std::string::npos)
            Fail("the simulator did not start: " + said);
        FPort = static_cast<std::uint16_t>(std::atoi(said.c_str() + colon + 1));
    }
    ~Simulator() {
        ::kill(FPid, SIGTERM);
        ::waitpid(FPid, nullptr, 0);
    }
    std::uint16_t Port() const { return FPort; }

private:
    pid_t FPid = -1;
    std::uint16_t FPort = 0;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// "key=value" out of a client's report line.
double Field(const std::string& text, const std::string& key) {
    const auto at = text.find(key + "=");
    if (at == std::string::npos) Fail("no " + key + " in: " + text);
    return std::atof(text.c_str() + at + key.size() + 1);
}

std::size_t CountLines(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::size_t n = 0;
    std::string line;
    while (std::getline(in, line)) ++n;
    return n;
}

struct Series {
    std::string Label;  // the plot's
    std::string Name;
    std::string Goal;
    double GoalRatio = 0;         // 0: none
    std::vector<double> Seconds;  // one per round
    std::vector<double> Ratio;    // to the floor of the same round
    std::vector<double> Cpu;      // CPU seconds of the same run
    std::vector<double> RssMiB;   // peak RSS of the same run
    void Add(double seconds, double base, double cpu, long rssKiB) {
        Seconds.push_back(seconds);
        Ratio.push_back(seconds / base);
        Cpu.push_back(cpu);
        RssMiB.push_back(rssKiB / 1024.0);
    }
};

// The journal's wire bytes: every data reply, length bytes included, as the
// floor client counts them.
long WireBytes(const std::string& port) {
    const Run w = RunProcess({FLOOR_PATH, "--wire", port}, {}, "");
    return static_cast<long>(Field(w.Stdout, "reply_bytes"));
}

std::vector<long> Sizes(const std::string& list) {
    std::vector<long> sizes;
    std::istringstream in(list);
    for (std::string item; std::getline(in, item, ',');) sizes.push_back(std::atol(item.c_str()));
    return sizes;
}

// The window's steps at one journal size: each figure of readekl-bench-window
// --read --steps, one a run.
struct WindowSteps {
    long Lines = 0;
    long Wire = 0;
    std::map<std::string, std::vector<double>> Figures;
    void Add(const std::string& report) {
        for (const char* key :
             {"rss_before_kib", "rss_peak_kib", "rss_after_kib", "read_freeze_s", "fill_s", "fill_freeze_s", "find_s",
              "find_freeze_s", "f3_s", "f3_freeze_s", "shift_f3_s", "shift_f3_freeze_s", "save_s", "save_freeze_s",
              "save_peak_kib", "archive_s", "archive_freeze_s", "archive_peak_kib"})
            Figures[key].push_back(Field(report, key));
    }
    // The median of a figure over the runs.
    double operator[](const std::string& key) const { return Median(Figures.at(key)); }
    // A step's peak over what the read left held, median of the runs.
    double PeakOverHeld(const std::string& peak) const {
        std::vector<double> ratios;
        const auto& before = Figures.at("rss_before_kib");
        for (std::size_t i = 0; i < before.size(); ++i)
            ratios.push_back((Figures.at(peak)[i] - before[i]) / (Figures.at("rss_after_kib")[i] - before[i]));
        return Median(ratios);
    }
    double HeldMiB() const { return ((*this)["rss_after_kib"] - (*this)["rss_before_kib"]) / 1024; }
};

std::string Format(const char* format, double a, double b = 0, double c = 0) {
    char text[128];
    std::snprintf(text, sizeof text, format, a, b, c);
    return text;
}

}  // namespace

int Bench(int argc, char** argv) {
    long lines = 400000;
    int rounds = 5;
    std::string figures = "bench-figures.tsv";
    std::string scale = "4000,40000,400000,4000000";
    int scaleRounds = 3;
    std::string cpuOption;
    std::string windowScale = "4000000";
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--lines") lines = std::atol(argv[i + 1]);
        else if (option == "--rounds") rounds = std::atoi(argv[i + 1]);
        else if (option == "--figures") figures = argv[i + 1];
        else if (option == "--scale") scale = argv[i + 1];
        else if (option == "--scale-rounds") scaleRounds = std::atoi(argv[i + 1]);
        else if (option == "--cpus") cpuOption = argv[i + 1];
        else if (option == "--window-scale") windowScale = argv[i + 1];
        else Fail("unknown option " + option);
    }
    // The CPUs this process may use (fewer under taskset), or those of --cpus.
    TCpus cpus;
    {
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) Fail("sched_getaffinity failed");
        for (int c = 0; c < CPU_SETSIZE; ++c)
            if (CPU_ISSET(c, &allowed)) cpus.push_back(c);
        if (!cpuOption.empty()) cpus.clear();
        std::istringstream in(cpuOption);
        for (std::string item; std::getline(in, item, ',');) {
            const auto dash = item.find('-');
            const int first = std::atoi(item.c_str()), last = dash == std::string::npos ? first : std::atoi(item.c_str() + dash + 1);
            for (int c = first; c <= last; ++c) cpus.push_back(c);
        }
        if (cpus.size() < 2) Fail("the simulator and the clients need two CPUs at least");
    }
    const TCpus simCpu{cpus.front()}, clientCpus(cpus.begin() + 1, cpus.end());
    const auto loadAverage = [] {
        std::ifstream in("/proc/loadavg");
        std::string one, five, fifteen;
        in >> one >> five >> fifteen;
        return one + " " + five + " " + fifteen;
    };
    const std::string loadBefore = loadAverage();
    const long requests = lines % 4 == 0 ? lines / 4 + 1 : (lines + 3) / 4;  // the marker's reply included
    const bool window = std::strlen(WINDOW_BENCH_PATH) > 0;
    Simulator sim(lines, 0, simCpu);
    const std::string port = std::to_string(sim.Port());
    const std::vector<std::string> floorCmd{FLOOR_PATH, port};
    const std::vector<std::string> plainCmd{FLOOR_PATH, "--plain", port};
    const std::vector<std::string> eklCmd{EKL_PATH, "read", "-q", "--port", port};
    const std::vector<std::string> jobCmd{JOB_BENCH_PATH, port};

    // Once, untimed: every client reads the whole journal, and the caches are warm.
    const std::string floorOut = figures + ".floor.txt", plainOut = figures + ".plain.txt", eklOut = figures + ".ekl.txt";
    RunProcess(floorCmd, clientCpus, floorOut);
    RunProcess(plainCmd, clientCpus, plainOut);
    RunProcess({EKL_PATH, "read", "-q", "--raw", "--port", port}, clientCpus, eklOut);
    // ekl's raw text is the floor's with CR LF line ends: the same bytes. The
    // texts go before the rounds: a child's peak memory counts what this process
    // holds when it forks.
    long textBytes = 0;
    {
        auto slurp = [](const std::string& path) {
            std::ifstream in(path, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        };
        const std::string floorText = slurp(floorOut);
        std::string eklText = slurp(eklOut);
        std::erase(eklText, '\r');
        if (CountLines(floorOut) != static_cast<std::size_t>(lines) || slurp(plainOut) != floorText || eklText != floorText)
            Fail("the clients read different journals: floor " + std::to_string(CountLines(floorOut)) + " lines, journal " +
                 std::to_string(lines));
        textBytes = static_cast<long>(floorText.size());
    }
    const long wireBytes = WireBytes(port);
    const Run jobCheck = RunProcess(jobCmd, clientCpus, "");
    if (static_cast<long>(Field(jobCheck.Stdout, "lines")) != lines) Fail("the job read another count: " + jobCheck.Stdout);
    for (const std::string& path : {floorOut, plainOut, eklOut}) std::remove(path.c_str());

    Series floor{"floor", "floor (ekl-floor)", "", 0, {}, {}, {}, {}};
    Series plain{"plain", "plain blocking client (ekl-floor --plain)", "", 0, {}, {}, {}, {}};
    Series ekl{"ekl", "ekl read -q > /dev/null", "<= 1.10", 1.10, {}, {}, {}, {}};
    Series job{"job", "read job + status via Synchronize", "<= 1.15", 1.15, {}, {}, {}, {}};
    Series win{"window", "window read, click to memo filled", "<= 1.25", 1.25, {}, {}, {}, {}};
    // The same clients on the simulator's CPU, against the floor there.
    Series floorShared{"", "floor, on the simulator's CPU", "", 0, {}, {}, {}, {}};
    Series plainShared{"", "plain blocking client, on the simulator's CPU", "", 0, {}, {}, {}, {}};
    Series eklShared{"", "ekl read -q > /dev/null, on the simulator's CPU", "", 0, {}, {}, {}, {}};
    Series jobShared{"", "read job + status, on the simulator's CPU", "", 0, {}, {}, {}, {}};
    std::vector<double> paintRate;  // the window's status paints a second
    // The window's memory, MiB a round: held after the read (over the RSS
    // before the click), its peak over what it holds after (what the fill
    // needed for a while), the memo's text (UTF-16) and the lines kept for Save.
    std::vector<double> winHeld, winTransient, winMemo, winKept;
    // Port 4999 is held only for the window's own run. On a shared machine
    // another program's tests may hold it for a while: wait for it.
    const auto windowSimulator = [&](long journal) {
        for (int attempt = 0;; ++attempt) {
            if (!SomethingListens(4999)) {
                try {
                    return std::make_unique<Simulator>(journal, 4999, simCpu);
                } catch (const std::runtime_error&) {
                    // taken between the look and the start
                }
            }
            if (attempt == 1200)
                Fail(
                    "something listens on 127.0.0.1:4999, which the window's read needs, for 2 minutes now; stop it and run again");
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    };
    // Where the window's Save and Archive write; their files go after each run.
    const std::string stepsFolder = figures + ".steps";
    if (window) ::mkdir(stepsFolder.c_str(), 0700);
    std::vector<WindowSteps> steps{{lines, wireBytes, {}}};
    for (int round = 1; round <= rounds; ++round) {
        const Run f = RunProcess(floorCmd, clientCpus);
        const double base = f.Seconds;
        floor.Add(base, base, f.CpuSeconds, f.MaxRssKiB);
        const Run p = RunProcess(plainCmd, clientCpus);
        plain.Add(p.Seconds, base, p.CpuSeconds, p.MaxRssKiB);
        const Run e = RunProcess(eklCmd, clientCpus);
        ekl.Add(e.Seconds, base, e.CpuSeconds, e.MaxRssKiB);
        const Run j = RunProcess(jobCmd, clientCpus, "");
        job.Add(j.Seconds, base, j.CpuSeconds, j.MaxRssKiB);
        std::string line = "round " + std::to_string(round) +
                           Format(": floor %.3f s, plain %.3f s, ekl %.3f s", base, p.Seconds, e.Seconds) +
                           Format(", job %.3f s", j.Seconds);
        {
            const Run sf = RunProcess(floorCmd, simCpu);
            floorShared.Add(sf.Seconds, sf.Seconds, sf.CpuSeconds, sf.MaxRssKiB);
            const Run sp = RunProcess(plainCmd, simCpu);
            plainShared.Add(sp.Seconds, sf.Seconds, sp.CpuSeconds, sp.MaxRssKiB);
            const Run se = RunProcess(eklCmd, simCpu);
            eklShared.Add(se.Seconds, sf.Seconds, se.CpuSeconds, se.MaxRssKiB);
            const Run sj = RunProcess(jobCmd, simCpu, "");
            jobShared.Add(sj.Seconds, sf.Seconds, sj.CpuSeconds, sj.MaxRssKiB);
            line += Format("; on the simulator's CPU: floor %.3f s, plain %.3f s, ekl %.3f s", sf.Seconds, sp.Seconds,
                           se.Seconds) +
                    Format(", job %.3f s", sj.Seconds);
        }
        if (window) {
            const std::unique_ptr<Simulator> windowSim = windowSimulator(lines);
            const Run w = RunProcess({WINDOW_BENCH_PATH, "--read", std::to_string(lines), "--steps", stepsFolder},
                                     clientCpus, "");
            steps.front().Add(w.Stdout);
            const double seconds = Field(w.Stdout, "read_s");
            win.Add(seconds, base, Field(w.Stdout, "cpu_s"), w.MaxRssKiB);
            paintRate.push_back(Field(w.Stdout, "status_paints") / seconds);
            const double before = Field(w.Stdout, "rss_before_kib") / 1024, after = Field(w.Stdout, "rss_after_kib") / 1024;
            winHeld.push_back(after - before);
            winTransient.push_back(Field(w.Stdout, "rss_peak_kib") / 1024 - after);
            winMemo.push_back(Field(w.Stdout, "memo_bytes") / 1048576);
            winKept.push_back(Field(w.Stdout, "kept_bytes") / 1048576);
            line += Format(", window %.3f s (status painted %.0f/s)", seconds, paintRate.back());
            if (paintRate.back() < 20) Fail("the window's status line was painted fewer than 20 times a second");
        }
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    // The memo fill alone, on the same lines, against a plain setPlainText.
    std::vector<double> fill, plainFill, fillRatio;
    if (window) {
        const Run f = RunProcess({WINDOW_BENCH_PATH, "--fill", port, std::to_string(rounds)}, clientCpus, "");
        std::istringstream in(f.Stdout);
        for (std::string line; std::getline(in, line);) {
            fill.push_back(Field(line, "fill_s"));
            plainFill.push_back(Field(line, "plain_s"));
            fillRatio.push_back(fill.back() / plainFill.back());
        }
    }

    // Scale: ekl read -q -o FILE and ekl archive of journals 10 times apart,
    // rounds alternating over the sizes; the time per line should stay flat,
    // the peak memory within twice the journal's wire bytes and 8 MiB. Each run
    // writes a new file, removed after it, so that no run pays for removing
    // another's. An archive clears its journal: a new simulator for each.
    struct Scale {
        long Lines = 0;
        long Wire = 0;
        std::vector<double> Seconds, RssMiB, ArchiveSeconds, ArchiveRssMiB;
    };
    std::vector<Scale> scales;
    {
        std::vector<std::unique_ptr<Simulator>> sims;
        for (const long n : Sizes(scale)) {
            sims.push_back(std::make_unique<Simulator>(n, 0, simCpu));
            scales.push_back({n, WireBytes(std::to_string(sims.back()->Port())), {}, {}, {}, {}});
        }
        for (int round = 1; round <= scaleRounds; ++round)
            for (std::size_t k = 0; k < scales.size(); ++k) {
                const std::string file = figures + ".scale-" + std::to_string(scales[k].Lines) + "-" + std::to_string(round);
                const Run r = RunProcess({EKL_PATH, "read", "-q", "-o", file + ".read.txt", "--port",
                                          std::to_string(sims[k]->Port())},
                                         clientCpus);
                std::remove((file + ".read.txt").c_str());
                scales[k].Seconds.push_back(r.Seconds);
                scales[k].RssMiB.push_back(r.MaxRssKiB / 1024.0);
                const Simulator archived(scales[k].Lines, 0, simCpu);
                const Run a = RunProcess({EKL_PATH, "archive", "--yes", "-q", "-o", file + ".archive.txt", "--port",
                                          std::to_string(archived.Port())},
                                         clientCpus);
                if (CountLines(file + ".archive.txt") != static_cast<std::size_t>(scales[k].Lines))
                    Fail("the archive of " + std::to_string(scales[k].Lines) + " lines wrote another count");
                std::remove((file + ".archive.txt").c_str());
                scales[k].ArchiveSeconds.push_back(a.Seconds);
                scales[k].ArchiveRssMiB.push_back(a.MaxRssKiB / 1024.0);
                std::printf("scale round %d: %ld lines, read %.3f s %.1f MiB, archive %.3f s %.1f MiB\n", round,
                            scales[k].Lines, r.Seconds, r.MaxRssKiB / 1024.0, a.Seconds, a.MaxRssKiB / 1024.0);
                std::fflush(stdout);
            }
    }

    // The window at the sizes of --window-scale.
    if (window)
        for (const long n : Sizes(windowScale)) {
            WindowSteps& at = steps.emplace_back(WindowSteps{n, 0, {}});
            {
                const Simulator counted(n, 0, simCpu);
                at.Wire = WireBytes(std::to_string(counted.Port()));
            }
            for (int round = 1; round <= scaleRounds; ++round) {
                const std::unique_ptr<Simulator> windowSim = windowSimulator(n);
                const Run w = RunProcess({WINDOW_BENCH_PATH, "--read", std::to_string(n), "--steps", stepsFolder},
                                         clientCpus, "");
                at.Add(w.Stdout);
                std::printf("window scale round %d: %ld lines, read %.3f s, Find %.3f s, Save %.3f s, Archive %.3f s\n",
                            round, n, Field(w.Stdout, "read_s"), Field(w.Stdout, "find_s"), Field(w.Stdout, "save_s"),
                            Field(w.Stdout, "archive_s"));
                std::fflush(stdout);
            }
        }
    if (window) ::rmdir(stepsFolder.c_str());

    char date[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
    std::string cpu = "unknown CPU";
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);)
        if (line.starts_with("model name")) {
            cpu = line.substr(line.find(':') + 2);
            break;
        }
    const auto list = [](const TCpus& set) {
        std::string text;
        for (const int c : set) text += (text.empty() ? "" : ",") + std::to_string(c);
        return text;
    };
    std::string system = "unknown system";
    if (utsname name{}; ::uname(&name) == 0) system = std::string(name.sysname) + " " + name.release + " " + name.machine;
    // The summary from here on is what the performance page shows, as it is.
    std::printf("\n- journal: %ld lines, %ld requests, %.1f MiB of text, %.1f MiB on the wire; %d rounds, scale %d rounds\n",
                lines, requests, textBytes / 1048576.0, wireBytes / 1048576.0, rounds, scaleRounds);
    std::printf("- date: %s\n- machine: %s, %u CPUs, %s\n", date, cpu.c_str(), std::thread::hardware_concurrency(),
                system.c_str());
    std::printf("- placement: the simulator on CPU %s, the clients on CPUs %s (same-CPU rows: on CPU %s)\n",
                list(simCpu).c_str(), list(clientCpus).c_str(), list(simCpu).c_str());
    std::printf("- load average (1, 5, 15 min): %s at the start, %s at the end\n\n", loadBefore.c_str(),
                loadAverage().c_str());
    std::printf("| client | median s | min–max s | µs per request | ratio to floor (median, min–max) | goal | CPU s | CPU / wall | peak RSS MiB |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|\n");
    std::ofstream tsv(figures);
    tsv << "# client\tmedian_ratio\tmin_ratio\tmax_ratio\tgoal\n";
    for (const Series* s : {&floor, &plain, &ekl, &job, &win, &floorShared, &plainShared, &eklShared, &jobShared}) {
        if (s->Seconds.empty()) continue;
        const auto [lo, hi] = std::minmax_element(s->Seconds.begin(), s->Seconds.end());
        const auto [rlo, rhi] = std::minmax_element(s->Ratio.begin(), s->Ratio.end());
        const double median = Median(s->Seconds);
        const std::string ratio = s == &floor || s == &floorShared ? "1" : Format("%.2f (%.2f–%.2f)", Median(s->Ratio), *rlo, *rhi);
        std::printf("| %s | %.3f | %.3f–%.3f | %.1f | %s | %s | %.2f | %.2f | %.1f |\n", s->Name.c_str(), median, *lo, *hi,
                    median / requests * 1e6, ratio.c_str(), s->Goal.c_str(), Median(s->Cpu), Median(s->Cpu) / median,
                    Median(s->RssMiB));
        if (!s->Label.empty()) tsv << s->Label << '\t' << Median(s->Ratio) << '\t' << *rlo << '\t' << *rhi << '\t' << s->GoalRatio << '\n';
    }
    if (!paintRate.empty()) {
        const auto [plo, phi] = std::minmax_element(paintRate.begin(), paintRate.end());
        std::printf("\nwindow read: status line painted %.0f times a second with a new count (median, %.0f–%.0f); "
                    "its CPU and RSS are the whole window process's\n",
                    Median(paintRate), *plo, *phi);
    }
    if (!winHeld.empty()) {
        const auto [tlo, thi] = std::minmax_element(winTransient.begin(), winTransient.end());
        std::printf("\n| window, %ld lines, MiB | memo's text (UTF-16) | lines kept for Save | held after the read | "
                    "peak over held (median, min–max) | goal: peak over held ≤ one copy of the memo's text |\n",
                    lines);
        std::printf("|---|---|---|---|---|---|\n");
        std::printf("| median of the rounds | %.1f | %.1f | %.1f | %.1f (%.1f–%.1f) | %s |\n", Median(winMemo), Median(winKept),
                    Median(winHeld), Median(winTransient), *tlo, *thi, *thi <= Median(winMemo) ? "within" : "OVER");
    }
    if (window) {
        std::printf(
            "\n| window, memory (median of the runs) | wire MiB | held after the read MiB | held over wire | "
            "peak over held: read | Save | Archive | goal at 4,000,000 lines: held ≤ 3 × wire, each peak ≤ 1.2 × held |\n");
        std::printf("|---|---|---|---|---|---|---|---|\n");
        for (const WindowSteps& k : steps) {
            const double wire = k.Wire / 1048576.0, held = k.HeldMiB();
            const double read = k.PeakOverHeld("rss_peak_kib"), save = k.PeakOverHeld("save_peak_kib"),
                         archive = k.PeakOverHeld("archive_peak_kib");
            const bool within = held <= 3 * wire && read <= 1.2 && save <= 1.2 && archive <= 1.2;
            std::printf("| %ld lines, %zu runs | %.1f | %.1f | %.2f | %.2f | %.2f | %.2f | %s |\n", k.Lines,
                        k.Figures.at("fill_s").size(), wire, held, held / wire, read, save, archive,
                        k.Lines < 4000000 ? "(a smaller journal: Qt's own memory weighs more)"
                        : within          ? "within"
                                          : "OVER");
        }
        std::printf(
            "\n| window, waits in s (median of the runs) | Find, last receipt from the top | F3 | Shift+F3 | "
            "fill after the job | longest freeze: read | fill | Find | F3 | Shift+F3 | Save | Archive | "
            "goal: Find, F3 and each freeze ≤ 0.1 s |\n");
        std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
        for (const WindowSteps& k : steps) {
            const char* freezes[] = {"read_freeze_s",     "fill_freeze_s", "find_freeze_s",   "f3_freeze_s",
                                     "shift_f3_freeze_s", "save_freeze_s", "archive_freeze_s"};
            bool within = k["find_s"] <= 0.1 && k["f3_s"] <= 0.1 && k["shift_f3_s"] <= 0.1;
            std::string row =
                Format("| %.0f lines | %.3f | %.3f", static_cast<double>(k.Lines), k["find_s"], k["f3_s"]) +
                Format(" | %.3f | %.3f", k["shift_f3_s"], k["fill_s"]);
            for (const char* f : freezes) {
                row += Format(" | %.3f", k[f]);
                within = within && k[f] <= 0.1;
            }
            std::printf("%s | %s |\n", row.c_str(), within ? "within" : "OVER");
        }
    }
    tsv << "\n\n# memo\tmedian_s\tmin_s\tmax_s\n";
    if (!fill.empty()) {
        const auto [flo, fhi] = std::minmax_element(fill.begin(), fill.end());
        const auto [plo, phi] = std::minmax_element(plainFill.begin(), plainFill.end());
        const auto [rlo, rhi] = std::minmax_element(fillRatio.begin(), fillRatio.end());
        std::printf("\n| memo, %ld lines | median s | min–max s | ratio to setPlainText (median, min–max) | goal |\n", lines);
        std::printf("|---|---|---|---|---|\n");
        std::printf("| FillMemo (job's end to memo filled) | %.3f | %.3f–%.3f | %.2f (%.2f–%.2f) | < 1 s; ratio < 0.5 |\n",
                    Median(fill), *flo, *fhi, Median(fillRatio), *rlo, *rhi);
        std::printf("| plain Memo1->setPlainText | %.3f | %.3f–%.3f | 1 | |\n", Median(plainFill), *plo, *phi);
        tsv << "FillMemo\t" << Median(fill) << '\t' << *flo << '\t' << *fhi << '\n'
            << "setPlainText\t" << Median(plainFill) << '\t' << *plo << '\t' << *phi << '\n';
    }
    std::printf("\n| ekl read -q -o FILE, ekl archive --yes -q -o FILE | wire MiB | median s | µs per line | peak RSS MiB (median, min–max) | bound: 2 × wire + 8 MiB | within |\n");
    std::printf("|---|---|---|---|---|---|---|\n");
    tsv << "\n\n# lines\tus_per_line\trss_mib\tbound_mib\n";
    for (const bool archive : {false, true})
        for (const Scale& k : scales) {
            const std::vector<double>& rss = archive ? k.ArchiveRssMiB : k.RssMiB;
            const std::vector<double>& seconds = archive ? k.ArchiveSeconds : k.Seconds;
            const auto [lo, hi] = std::minmax_element(rss.begin(), rss.end());
            const double bound = 2.0 * k.Wire / 1048576.0 + 8;
            const double perLine = Median(seconds) / static_cast<double>(k.Lines) * 1e6;
            std::printf("| %s, %ld lines | %.1f | %.3f | %.2f | %.1f (%.1f–%.1f) | %.1f | %s |\n", archive ? "archive" : "read",
                        k.Lines, k.Wire / 1048576.0, Median(seconds), perLine, Median(rss), *lo, *hi, bound,
                        *hi <= bound ? "yes" : "NO");
            if (!archive) tsv << k.Lines << '\t' << perLine << '\t' << Median(rss) << '\t' << bound << '\n';
        }
    return 0;
}

int main(int argc, char** argv) {
    try {
        return Bench(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "ekl-bench: %s\n", e.what());
        return 1;
    }
}
