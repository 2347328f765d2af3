/* cpu_quota.cpp -- the affinity count and the cgroup quota files. A file
 * that is missing, unreadable or malformed sets no bound: the count then
 * falls back on the affinity mask alone. */
#include "cpu_quota.h"

#include <sched.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

/* The first line of a small file, without its line end; false if none. */
bool first_line(const char *path, std::string *line) {
    FILE *file = fopen(path, "r");
    if (file == nullptr) return false;
    char buffer[256];
    bool got = fgets(buffer, sizeof buffer, file) != nullptr;
    fclose(file);
    if (!got) return false;
    *line = buffer;
    while (!line->empty() && (line->back() == '\n' || line->back() == '\r')) line->pop_back();
    return true;
}

/* A whole decimal integer (an optional '-', then digits) at text; false
 * when text holds anything else or it overflows. */
bool whole_number(const std::string &text, long long *value) {
    if (text.empty()) return false;
    const char *start = text.c_str();
    char *end = nullptr;
    errno = 0;
    long long v = strtoll(start, &end, 10);
    if (errno != 0 || end == start || *end != '\0' || !(start[0] == '-' || (start[0] >= '0' && start[0] <= '9')))
        return false;
    *value = v;
    return true;
}

/* quota / period rounded down, at least 1; 0 for no limit or nonsense. */
int processors_of(long long quota, long long period) {
    if (quota <= 0 || period <= 0) return 0;
    long long n = quota / period;
    if (n < 1) return 1;
    return n > 1 << 20 ? 1 << 20 : static_cast<int>(n);
}

/* The lower of two bounds, 0 meaning none. */
int tighter(int a, int b) {
    if (a == 0) return b;
    if (b == 0) return a;
    return a < b ? a : b;
}

/* The tightest bound read by bound_at(directory) on the directory of group
 * under mount and on every directory above it up to mount. */
template <typename Bound>
int along_the_path(const std::string &mount, std::string group, Bound bound_at) {
    int bound = 0;
    for (;;) {
        while (!group.empty() && group.back() == '/') group.pop_back();
        bound = tighter(bound, bound_at(mount + group));
        if (group.empty()) return bound;
        size_t slash = group.find_last_of('/');
        group.erase(slash == std::string::npos ? 0 : slash);
    }
}

/* True when the comma-separated list names controller. */
bool lists(const std::string &list, const char *controller) {
    size_t at = 0;
    while (at <= list.size()) {
        size_t comma = list.find(',', at);
        if (comma == std::string::npos) comma = list.size();
        if (list.compare(at, comma - at, controller) == 0) return true;
        at = comma + 1;
    }
    return false;
}

} // namespace

int cpu_max_processors(const char *cpu_max_path) {
    std::string line;
    if (!first_line(cpu_max_path, &line)) return 0;
    size_t space = line.find(' ');
    if (space == std::string::npos) return 0;
    std::string quota = line.substr(0, space), period = line.substr(space + 1);
    long long q, p;
    if (quota == "max" || !whole_number(quota, &q) || !whole_number(period, &p)) return 0;
    return processors_of(q, p);
}

int cfs_quota_processors(const char *quota_path, const char *period_path) {
    std::string quota, period;
    long long q, p;
    if (!first_line(quota_path, &quota) || !first_line(period_path, &period) ||
        !whole_number(quota, &q) || !whole_number(period, &p))
        return 0;
    return processors_of(q, p);
}

int cgroup_quota_processors(const cpu_quota_places &places) {
    FILE *file = fopen(places.self_cgroup, "r");
    if (file == nullptr) return 0;
    std::string root = places.cgroup_root;
    int bound = 0;
    char buffer[4096];
    while (fgets(buffer, sizeof buffer, file) != nullptr) {
        /* "hierarchy:controllers:path"; v2's is "0::path" */
        std::string line = buffer;
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        size_t first = line.find(':'), second = first == std::string::npos ? first : line.find(':', first + 1);
        if (second == std::string::npos) continue;
        std::string hierarchy = line.substr(0, first);
        std::string controllers = line.substr(first + 1, second - first - 1);
        std::string group = line.substr(second + 1);
        if (group.empty() || group[0] != '/') continue;
        if (hierarchy == "0" && controllers.empty()) {
            for (const char *mount : {"", "/unified"})
                bound = tighter(bound, along_the_path(root + mount, group, [](const std::string &dir) {
                                    return cpu_max_processors((dir + "/cpu.max").c_str());
                                }));
        } else if (lists(controllers, "cpu")) {
            for (const char *mount : {"/cpu", "/cpu,cpuacct", "/cpuacct,cpu"})
                bound = tighter(bound, along_the_path(root + mount, group, [](const std::string &dir) {
                                    return cfs_quota_processors((dir + "/cpu.cfs_quota_us").c_str(),
                                                                (dir + "/cpu.cfs_period_us").c_str());
                                }));
        }
    }
    fclose(file);
    return bound;
}

int bounded_processors(int affinity_processors, int quota_processors) {
    int n = tighter(affinity_processors > 0 ? affinity_processors : 0, quota_processors);
    return n < 1 ? 1 : n;
}

int usable_processors(const cpu_quota_places &places) {
    cpu_set_t cpus;
    if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
    return bounded_processors(CPU_COUNT(&cpus), cgroup_quota_processors(places));
}
