// Start-up to the first paint of the main window, headless, and peak memory,
// with 10 and with 10,000 servers, beside a minimal Qt Widgets program. The
// two start in turn, 15 times each, on one processor; medians are compared.
#include "bench_table.h"

#include <filesystem>
#include <fstream>
#include <string>

#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace kovrel::bench;
namespace fs = std::filesystem;

namespace {

struct Run {
    double micros = 0;
    long peakKiB = 0;
};

// Starts the harness, reads the time it printed, and takes its peak memory.
Run runOnce(const std::string& program, const std::string& settings)
{
    int output[2];
    if (::pipe(output) != 0)
        std::abort();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const std::string started =
        std::to_string(static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
    const pid_t child = ::fork();
    if (child == 0) {
        ::dup2(output[1], 1);
        ::close(output[0]);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        ::execl(program.c_str(), program.c_str(), started.c_str(), settings.c_str(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(output[1]);
    std::string printed;
    char buffer[64];
    ssize_t n;
    while ((n = ::read(output[0], buffer, sizeof buffer)) > 0)
        printed.append(buffer, static_cast<std::size_t>(n));
    ::close(output[0]);
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || printed.empty()) {
        std::fprintf(stderr, "%s failed\n", program.c_str());
        std::exit(1);
    }
    return {std::stod(printed), usage.ru_maxrss};
}

Run median(std::vector<Run> runs)
{
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.micros < b.micros; });
    Run result = runs[runs.size() / 2];
    std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.peakKiB < b.peakKiB; });
    result.peakKiB = runs[runs.size() / 2].peakKiB;
    return result;
}

// The two programs start in turn, so that both meet the machine in the same
// state; the median of each is compared.
std::pair<Run, Run> alternate(const std::string& reference, const std::string& kovrel,
                              const std::string& settings)
{
    std::vector<Run> references, kovrels;
    for (int i = 0; i < 15; ++i) {
        references.push_back(runOnce(reference, ""));
        kovrels.push_back(runOnce(kovrel, settings));
    }
    return {median(references), median(kovrels)};
}

// Every start runs on the processor the benchmark began on: a start that
// moves between processors on the way is slower by several milliseconds, at
// random, which says nothing of either program.
void stayOnOneProcessor()
{
    const int processor = sched_getcpu();
    if (processor < 0)
        return;
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(processor, &one);
    sched_setaffinity(0, sizeof one, &one);
}

std::string settingsWith(const fs::path& folder, int servers)
{
    const fs::path file = folder / ("servers-" + std::to_string(servers)) / "kovrel.ini";
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << "[main]\r\nwowpath=/games/World of Warcraft/Wow.exe\r\nFullInfo=1\r\n";
    for (int i = 0; i < servers; ++i)
        out << "[Server " << i << "]\r\nAddress=127.0.0.1:" << (1 + i % 1000)
            << "\r\nPreloader=\r\nAltPath=\r\nComments=Server number " << i << "\r\n";
    return file.string();
}

}  // namespace

int main(int, char** argv)
{
    const fs::path here = fs::path(argv[0]).parent_path();
    const fs::path folder =
        fs::temp_directory_path() / ("kovrel-bench-startup-" + std::to_string(::getpid()));
    const std::string kovrel = (here / "startup_kovrel").string();
    const std::string minimal = (here / "startup_minimal").string();

    stayOnOneProcessor();
    runOnce(minimal, "");  // warm the disk cache for both
    runOnce(kovrel, settingsWith(folder, 10));
    std::printf("| start-up to the first paint, headless | kovrel | reference | | ratio |\n");
    for (const int servers : {10, 10000}) {
        const std::string settings = settingsWith(folder, servers);
        const auto [reference, measured] = alternate(minimal, kovrel, settings);
        const std::string what = std::to_string(servers) + " servers";
        printTimeRow("start-up, " + what, measured.micros, "minimal Qt Widgets window", reference.micros);
        printRow("peak memory, " + what, std::to_string(measured.peakKiB / 1024) + " MiB",
                 "minimal Qt Widgets window", std::to_string(reference.peakKiB / 1024) + " MiB",
                 double(measured.peakKiB) / double(reference.peakKiB));
    }
    fs::remove_all(folder);
}
