// Memory of axtune-cli's wave commands on a large wave file: the peak
// resident size (ru_maxrss from wait4) of `wave show`, `wave convert` (to a
// file and to stdout) and `wave png`, each run as a child process on a
// generated file, printed as ratios against the file's size; beside them
// the peak of `axtune-cli --version` (Qt and the program's libraries, no
// file), measured in the same run. Lower is better: `wave show` reads only
// what it prints (target: the --version peak plus little), convert and png
// stay within a few times the file's size (target <= 3).
//   bench_wave_memory [MB] [path/to/axtune-cli]

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

// A trial run's four channels over as many lines as fill size bytes, one
// line in 500 with a missing sample (an empty field) as a lost block leaves.
bool writeFile(const std::string &path, long long size)
{
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f)
        return false;
    std::fputs("Time,2026-12-24 9:5:7\r\nInterval(ms),100\r\nFullScreanPoints,8192\r\n"
               "RealPoints,8192\r\nTypeCHN1,\xB5\xE7\xBB\xFA\xCE\xBB\xD6\xC3\r\n"
               "TypeCHN2,\xCB\xB2\xCA\xB1\xD7\xAA\xCB\xD9\r\nTypeCHN3,A\xB5\xE7\xC1\xF7\r\n"
               "TypeCHN4,\xB8\xFA\xCB\xE6\xCE\xF3\xB2\xEE\r\nTime(ms),ValCHN1,ValCHN2,ValCHN3,ValCHN4\r\n",
               f);
    for (long long i = 0; std::ftell(f) < size; ++i) {
        const double t = double(i % 8192) / 8192;
        if (i % 500 == 7)
            std::fprintf(f, "%lld,,%.6f,%.6f,,\r\n", i * 100, 1000 * std::sin(6.28 * t), 3.5 * std::cos(40 * t));
        else
            std::fprintf(f, "%lld,%.6f,%.6f,%.6f,%.6f,\r\n", i * 100, 100000 * t * t, 1000 * std::sin(6.28 * t),
                         3.5 * std::cos(40 * t), std::round(25 * std::sin(90 * t)));
    }
    return std::fclose(f) == 0;
}

// Runs the program with args, stdout to outPath; its peak resident size in
// bytes, or -1 when it did not run or did not exit 0.
long long peakOf(const std::string &program, const std::vector<std::string> &args, const std::string &outPath)
{
    std::vector<char *> argv{const_cast<char *>(program.c_str())};
    for (const std::string &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return -1;
    return (long long)usage.ru_maxrss * 1024;
}

} // namespace

int main(int argc, char **argv)
{
    const long long mb = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    const std::string cli = argc > 2 ? argv[2] : AXTUNE_CLI_PATH;
    char dirTemplate[] = "/tmp/bench_wave_memory.XXXXXX";
    if (!mkdtemp(dirTemplate))
        return 1;
    const std::string dir = dirTemplate;
    const std::string in = dir + "/big.csv", outFile = dir + "/out.csv", png = dir + "/out.png";
    const std::string sink = dir + "/stdout";
    if (!writeFile(in, mb * 1000 * 1000)) {
        std::fprintf(stderr, "bench_wave_memory: cannot write %s\n", in.c_str());
        return 1;
    }
    struct stat st{};
    stat(in.c_str(), &st);
    const double size = double(st.st_size);
    setenv("QT_QPA_PLATFORM", "offscreen", 1);

    struct Case {
        const char *name;
        std::vector<std::string> args;
    };
    const std::vector<Case> cases = {
        {"--version (no file)         ", {"--version"}},
        {"wave show --lines 10        ", {"wave", "show", in}},
        {"wave convert --to utf8 FILE ", {"wave", "convert", "--to", "utf8", in, outFile}},
        {"wave convert --to utf8 -    ", {"wave", "convert", "--to", "utf8", in, "-"}},
        {"wave png                    ", {"wave", "png", in, "-o", png}},
    };
    std::printf("wave file of %.1f MB (%s)\n", size / 1e6, cli.c_str());
    std::printf("  command                       peak MB   peak / file size\n");
    long long base = 0;
    int failed = 0;
    for (const Case &c : cases) {
        const long long peak = peakOf(cli, c.args, sink);
        if (peak < 0) {
            std::printf("  %s  failed\n", c.name);
            ++failed;
            continue;
        }
        if (base == 0)
            base = peak;
        std::printf("  %s %8.1f   %6.3f   (above --version: %.3f)\n", c.name, double(peak) / 1e6,
                    double(peak) / size, double(peak - base) / size);
    }
    for (const std::string &f : {in, outFile, png, sink})
        unlink(f.c_str());
    rmdir(dir.c_str());
    return failed ? 1 : 0;
}
