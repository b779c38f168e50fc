/*
 * Lets processes find each other's device paths through a directory of small files, with no server
 * between them. Publishing writes a file whose name carries the process id, and listing uses that
 * id to drop files whose process has gone. The form of the name is therefore shared by both sides
 * and must change in both together.
 */
#include "simports/PortRegistry.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <tuple>

namespace portregistry {

namespace {

// Atomic, so that threads publishing at the same time get different file names, such as 4711-1 and
// 4711-2.
std::atomic<int> g_nSequence{0};

// Signal 0 is not delivered; kill only reports whether the process exists. EPERM means that it
// does, under another user. Zero and negative ids would address process groups.
bool processRuns(long pid)
{
    return pid > 0 && (kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// "<pid>" or "<pid>-<sequence>"; 0 when the name is not a publication.
long pidOf(const std::string &name)
{
    char *end = nullptr;
    const long pid = std::strtol(name.c_str(), &end, 10);
    // Without leading digits the result is 0, which also passes over "." and "..".
    if (end == name.c_str() || (*end != '\0' && *end != '-'))
        return 0;
    return pid;
}

} // namespace

std::string directory()
{
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime)
        return std::string(runtime) + "/axtune-drivesim";
    return "/tmp/axtune-drivesim-" + std::to_string(getuid());
}

std::string publish(const std::string &devicePath)
{
    const std::string dir = directory();
    if (mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    const std::string name = std::to_string(getpid()) + "-" + std::to_string(++g_nSequence);
    const std::string file = dir + "/" + name;
    // The leading dot makes pidOf() return 0, so a listing skips the unfinished file.
    const std::string temp = dir + "/." + name + ".tmp";
    {
        std::ofstream out(temp, std::ios::trunc);
        out << devicePath << '\n';
        if (!out.flush())
            return {};
    }
    // Readers never see a half-written file.
    if (std::rename(temp.c_str(), file.c_str()) != 0) {
        std::remove(temp.c_str());
        return {};
    }
    return file;
}

void unpublish(const std::string &publicationFile)
{
    if (!publicationFile.empty())
        std::remove(publicationFile.c_str());
}

std::vector<std::string> publishedPorts()
{
    struct Entry {
        timespec time;
        long pid;
        long sequence;
        std::string path;
    };
    std::vector<Entry> entries;
    const std::string dir = directory();
    DIR *d = opendir(dir.c_str());
    if (!d)
        return {};
    while (const dirent *e = readdir(d)) {
        const std::string name = e->d_name;
        const long pid = pidOf(name);
        if (pid == 0)
            continue;
        const std::string file = dir + "/" + name;
        if (!processRuns(pid)) {
            std::remove(file.c_str()); // left behind by a simulator that died
            continue;
        }
        struct stat st {};
        std::ifstream in(file);
        std::string path;
        // The publication may be removed between readdir() and here; it is then left out.
        if (stat(file.c_str(), &st) != 0 || !std::getline(in, path) || path.empty())
            continue;
        const auto dash = name.find('-');
        const long seq = dash == std::string::npos ? 0 : std::atol(name.c_str() + dash + 1);
        entries.push_back({st.st_mtim, pid, seq, path});
    }
    closedir(d);
    // Process id and sequence settle equal times; compared as numbers, 2 comes before 10.
    std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        return std::tie(a.time.tv_sec, a.time.tv_nsec, a.pid, a.sequence) <
               std::tie(b.time.tv_sec, b.time.tv_nsec, b.pid, b.sequence);
    });
    std::vector<std::string> ports;
    for (const Entry &e : entries)
        ports.push_back(e.path);
    return ports;
}

} // namespace portregistry
