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
//   ekl-bench [--lines N] [--rounds R] [--figures FILE]
//
// The window's read has the fixed endpoint 127.0.0.1:4999, so for each of its runs
// a second simulator is started there; when something already listens on 4999 the
// run fails.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Run {
    double Seconds = 0;
    long MaxRssKiB = 0;
    std::string Stdout;
};

// Unwinds to main, so that the simulators are stopped on the way.
[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

// Runs argv to its end with stdout to outPath (or captured when outPath is
// empty); fails the benchmark when it does not exit with 0.
Run RunProcess(const std::vector<std::string>& argv, const std::string& outPath = "/dev/null") {
    int pipeFds[2] = {-1, -1};
    if (outPath.empty() && ::pipe(pipeFds) != 0) Fail("pipe failed");
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid < 0) Fail("fork failed");
    if (pid == 0) {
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
    Simulator(long lines, std::uint16_t port) {
        int fds[2];
        if (::pipe(fds) != 0) Fail("pipe failed");
        FPid = ::fork();
        if (FPid == 0) {
            // Also when the benchmark is killed: no simulator outlives it.
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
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
    std::vector<double> Seconds;  // one per round
    std::vector<double> Ratio;    // to the floor of the same round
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
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string option = argv[i];
        if (option == "--lines") lines = std::atol(argv[i + 1]);
        else if (option == "--rounds") rounds = std::atoi(argv[i + 1]);
        else if (option == "--figures") figures = argv[i + 1];
        else Fail("unknown option " + option);
    }
    const long requests = lines % 4 == 0 ? lines / 4 + 1 : (lines + 3) / 4;  // the marker's reply included
    const bool window = std::strlen(WINDOW_BENCH_PATH) > 0;
    Simulator sim(lines, 0);
    const std::string port = std::to_string(sim.Port());
    const std::vector<std::string> floorCmd{FLOOR_PATH, port};
    const std::vector<std::string> eklCmd{EKL_PATH, "read", "-q", "--port", port};
    const std::vector<std::string> jobCmd{JOB_BENCH_PATH, port};

    // Once, untimed: every client reads the whole journal, and the caches are warm.
    const std::string floorOut = figures + ".floor.txt", eklOut = figures + ".ekl.txt";
    RunProcess(floorCmd, floorOut);
    RunProcess(eklCmd, eklOut);
    const std::size_t floorLines = CountLines(floorOut), eklLines = CountLines(eklOut);
    std::ifstream sized(floorOut, std::ios::binary | std::ios::ate);
    const long textBytes = static_cast<long>(sized.tellg());
    if (floorLines != static_cast<std::size_t>(lines) || eklLines != floorLines)
        Fail("line counts differ: floor " + std::to_string(floorLines) + ", ekl " + std::to_string(eklLines) +
             ", journal " + std::to_string(lines));
    const Run jobCheck = RunProcess(jobCmd, "");
    if (static_cast<long>(Field(jobCheck.Stdout, "lines")) != lines) Fail("the job read another count: " + jobCheck.Stdout);
    std::remove(floorOut.c_str());
    std::remove(eklOut.c_str());

    Series floor{"floor", "floor (ekl-floor)", "", {}, {}};
    Series ekl{"ekl", "ekl read -q > /dev/null", "<= 1.10", {}, {}};
    Series job{"job+status", "read job + status via Synchronize", "<= 1.25", {}, {}};
    Series win{"window", "window read, click to memo filled", "<= 1.5", {}, {}};
    std::vector<long> rss, jobRss;
    std::vector<double> paintRate;  // the window's status paints a second
    for (int round = 1; round <= rounds; ++round) {
        const double base = RunProcess(floorCmd).Seconds;
        floor.Seconds.push_back(base);
        floor.Ratio.push_back(1.0);
        const Run e = RunProcess(eklCmd);
        ekl.Seconds.push_back(e.Seconds);
        ekl.Ratio.push_back(e.Seconds / base);
        rss.push_back(e.MaxRssKiB);
        const Run j = RunProcess(jobCmd, "");
        job.Seconds.push_back(j.Seconds);
        job.Ratio.push_back(j.Seconds / base);
        jobRss.push_back(j.MaxRssKiB);
        std::string line = "round " + std::to_string(round) + Format(": floor %.3f s, ekl %.3f s, job %.3f s", base, e.Seconds, j.Seconds);
        if (window) {
            // Port 4999 is held only for the window's own run.
            if (SomethingListens(4999))
                Fail("something already listens on 127.0.0.1:4999, which the window's read needs; stop it and run again");
            Simulator windowSim(lines, 4999);
            const Run w = RunProcess({WINDOW_BENCH_PATH, "--read", std::to_string(lines)}, "");
            const double s = Field(w.Stdout, "read_s");
            win.Seconds.push_back(s);
            win.Ratio.push_back(s / base);
            paintRate.push_back(Field(w.Stdout, "status_paints") / s);
            line += Format(", window %.3f s (status painted %.0f/s)", s, paintRate.back());
            if (paintRate.back() < 20) Fail("the window's status line was painted fewer than 20 times a second");
        }
        std::printf("%s\n", line.c_str());
        std::fflush(stdout);
    }

    // The memo fill alone, on the same lines, against a plain setPlainText.
    std::vector<double> fill, plain, fillRatio;
    if (window) {
        const Run f = RunProcess({WINDOW_BENCH_PATH, "--fill", port, std::to_string(rounds)}, "");
        std::istringstream in(f.Stdout);
        for (std::string line; std::getline(in, line);) {
            fill.push_back(Field(line, "fill_s"));
            plain.push_back(Field(line, "plain_s"));
            fillRatio.push_back(fill.back() / plain.back());
        }
    }

    // Peak memory of ekl read on a journal 100 times smaller, to show what grows.
    long smallRss = 0;
    {
        Simulator small(lines / 100, 0);
        smallRss = RunProcess({EKL_PATH, "read", "-q", "--port", std::to_string(small.Port())}).MaxRssKiB;
    }

    char date[32];
    const std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof date, "%Y-%m-%d", std::localtime(&now));
    std::string cpu = "unknown CPU";
    std::ifstream cpuinfo("/proc/cpuinfo");
    for (std::string line; std::getline(cpuinfo, line);)
        if (line.starts_with("model name")) {
            cpu = line.substr(line.find(':') + 2);
            break;
        }
    // nproc counts the CPUs this run may use (fewer under taskset).
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    const int usable = ::sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
    std::printf("\n%ld lines, %ld requests, %d rounds, %s, %s, nproc %d of %u CPUs\n\n", lines, requests, rounds,
                date, cpu.c_str(), usable, std::thread::hardware_concurrency());
    std::printf("| client | median s | min–max s | requests/s | ratio to floor (median, min–max) | goal |\n");
    std::printf("|---|---|---|---|---|---|\n");
    std::ofstream tsv(figures);
    tsv << "# client\tmedian_req_s\tmin_req_s\tmax_req_s\n";
    for (const Series* s : {&floor, &ekl, &job, &win}) {
        if (s->Seconds.empty()) continue;
        const auto [lo, hi] = std::minmax_element(s->Seconds.begin(), s->Seconds.end());
        const auto [rlo, rhi] = std::minmax_element(s->Ratio.begin(), s->Ratio.end());
        const double median = Median(s->Seconds);
        const std::string ratio = s == &floor ? "1" : Format("%.2f (%.2f–%.2f)", Median(s->Ratio), *rlo, *rhi);
        std::printf("| %s | %.3f | %.3f–%.3f | %.0f | %s | %s |\n", s->Name.c_str(), median, *lo, *hi,
                    requests / median, ratio.c_str(), s->Goal.empty() ? "" : s->Goal.c_str());
        tsv << s->Label << '\t' << requests / median << '\t' << requests / *hi << '\t' << requests / *lo << '\n';
    }
    if (!paintRate.empty()) {
        const auto [plo, phi] = std::minmax_element(paintRate.begin(), paintRate.end());
        std::printf("\nwindow read: status line painted %.0f times a second with a new count (median, %.0f–%.0f)\n",
                    Median(paintRate), *plo, *phi);
    }
    if (!fill.empty()) {
        const auto [flo, fhi] = std::minmax_element(fill.begin(), fill.end());
        const auto [plo, phi] = std::minmax_element(plain.begin(), plain.end());
        const auto [rlo, rhi] = std::minmax_element(fillRatio.begin(), fillRatio.end());
        std::printf("\n| memo, %ld lines | median s | min–max s | ratio to setPlainText (median, min–max) | goal |\n", lines);
        std::printf("|---|---|---|---|---|\n");
        std::printf("| FillMemo (job's end to memo filled) | %.3f | %.3f–%.3f | %.2f (%.2f–%.2f) | < 1 s; ratio < 0.5 |\n",
                    Median(fill), *flo, *fhi, Median(fillRatio), *rlo, *rhi);
        std::printf("| plain Memo1->setPlainText | %.3f | %.3f–%.3f | 1 | |\n", Median(plain), *plo, *phi);
        // A second data set (gnuplot's index 1): the memo fill in seconds.
        tsv << "\n\n# memo\tmedian_s\tmin_s\tmax_s\n"
            << "FillMemo\t" << Median(fill) << '\t' << *flo << '\t' << *fhi << '\n'
            << "setPlainText\t" << Median(plain) << '\t' << *plo << '\t' << *phi << '\n';
    }
    const auto [rsslo, rsshi] = std::minmax_element(rss.begin(), rss.end());
    std::printf("\npeak RSS of ekl read: %.1f MiB (%.1f–%.1f) for %ld lines (%.1f MiB of line text); "
                "%.1f MiB for %ld lines; the job alone, holding only its Lines: %.1f MiB\n",
                Median(std::vector<double>(rss.begin(), rss.end())) / 1024.0, *rsslo / 1024.0, *rsshi / 1024.0, lines, textBytes / 1048576.0, smallRss / 1024.0,
                lines / 100, Median(std::vector<double>(jobRss.begin(), jobRss.end())) / 1024.0);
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
