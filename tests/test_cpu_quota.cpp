/* test_cpu_quota.cpp -- the processor count under a CPU quota, on control
 * group files written for the test: cpu.max and the v1 pair parsed, a group
 * bounded by itself or by a group above it, v2 and v1 layouts, and files
 * that are missing or malformed, which set no bound. */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "cpu_quota.h"

namespace {

/* A fresh directory under the temporary directory, removed at the end. */
struct Scratch {
    std::string dir;
    Scratch() {
        const char *tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/cpu_quota.XXXXXX";
        char *made = mkdtemp(&pattern[0]);
        if (made != nullptr) dir = made;
    }
    ~Scratch() {
        if (!dir.empty()) {
            std::string command = "rm -rf '" + dir + "'";
            if (system(command.c_str()) != 0) {
            }
        }
    }
    /* Writes text to the file at relative path, making its directories. */
    std::string write(const std::string &path, const std::string &text) const {
        std::string full = dir + "/" + path;
        for (size_t slash = full.find('/', dir.size() + 1); slash != std::string::npos;
             slash = full.find('/', slash + 1))
            mkdir(full.substr(0, slash).c_str(), 0755);
        FILE *file = fopen(full.c_str(), "w");
        if (file != nullptr) {
            fputs(text.c_str(), file);
            fclose(file);
        }
        return full;
    }
};

struct CpuMaxCase {
    const char *text;
    int processors;
};

TEST(CpuQuota, CpuMaxFile) {
    const CpuMaxCase cases[] = {
        {"max 100000\n", 0},     {"400000 100000\n", 4}, {"150000 100000\n", 1},
        {"250000 100000", 2},    {"50000 100000\n", 1},  {"1000 100000\n", 1},
        {"0 100000\n", 0},       {"-1 100000\n", 0},     {"\n", 0},
        {"", 0},                 {"200000\n", 0},        {"2e5 100000\n", 0},
        {"200000 0\n", 0},       {"200000 x\n", 0},      {"99999999999999999999 1\n", 0},
        {"300000 100000\r\n", 3},
    };
    Scratch s;
    ASSERT_FALSE(s.dir.empty());
    for (const CpuMaxCase &c : cases) {
        std::string path = s.write("cpu.max", c.text);
        EXPECT_EQ(cpu_max_processors(path.c_str()), c.processors) << "'" << c.text << "'";
    }
    EXPECT_EQ(cpu_max_processors((s.dir + "/absent").c_str()), 0);
}

TEST(CpuQuota, CfsFiles) {
    Scratch s;
    ASSERT_FALSE(s.dir.empty());
    struct { const char *quota, *period; int processors; } cases[] = {
        {"-1\n", "100000\n", 0}, {"200000\n", "100000\n", 2}, {"50000\n", "100000\n", 1},
        {"700000\n", "100000\n", 7}, {"x\n", "100000\n", 0}, {"200000\n", "0\n", 0},
    };
    for (const auto &c : cases) {
        std::string q = s.write("q", c.quota), p = s.write("p", c.period);
        EXPECT_EQ(cfs_quota_processors(q.c_str(), p.c_str()), c.processors) << c.quota;
    }
    EXPECT_EQ(cfs_quota_processors((s.dir + "/none").c_str(), (s.dir + "/p").c_str()), 0);
}

TEST(CpuQuota, GroupAndItsAncestors) {
    Scratch s;
    ASSERT_FALSE(s.dir.empty());
    std::string self = s.write("self", "0::/jobs/run7\n");
    std::string root = s.dir + "/fs";
    cpu_quota_places places = {self.c_str(), root.c_str()};
    EXPECT_EQ(cgroup_quota_processors(places), 0); /* no files at all */
    s.write("fs/cpu.max", "max 100000\n");
    s.write("fs/jobs/run7/cpu.max", "max 100000\n");
    EXPECT_EQ(cgroup_quota_processors(places), 0);
    s.write("fs/jobs/cpu.max", "300000 100000\n"); /* the parent bounds the group */
    EXPECT_EQ(cgroup_quota_processors(places), 3);
    s.write("fs/jobs/run7/cpu.max", "200000 100000\n"); /* the tighter one wins */
    EXPECT_EQ(cgroup_quota_processors(places), 2);
    s.write("fs/jobs/run7/cpu.max", "900000 100000\n");
    EXPECT_EQ(cgroup_quota_processors(places), 3);
    std::string absent = s.dir + "/no-such";
    EXPECT_EQ(cgroup_quota_processors(cpu_quota_places{absent.c_str(), root.c_str()}), 0);
}

TEST(CpuQuota, HybridAndVersionOneLayouts) {
    Scratch s;
    ASSERT_FALSE(s.dir.empty());
    std::string self = s.write("self",
                               "9:name=systemd:/\n4:memory:/box\n2:cpuacct:/\n1:cpu,cpuacct:/box/a\n0::/box\n");
    std::string root = s.dir + "/fs";
    cpu_quota_places places = {self.c_str(), root.c_str()};
    s.write("fs/cpu,cpuacct/cpu.cfs_quota_us", "-1\n");
    s.write("fs/cpu,cpuacct/cpu.cfs_period_us", "100000\n");
    s.write("fs/cpu,cpuacct/box/a/cpu.cfs_quota_us", "500000\n");
    s.write("fs/cpu,cpuacct/box/a/cpu.cfs_period_us", "100000\n");
    EXPECT_EQ(cgroup_quota_processors(places), 5);
    s.write("fs/unified/box/cpu.max", "400000 100000\n"); /* the v2 hierarchy of a hybrid system */
    EXPECT_EQ(cgroup_quota_processors(places), 4);
    /* a controller list that only contains "cpu" as part of a name is not cpu's */
    std::string other = s.write("other", "2:cpuacct:/box/a\n1:cpuset:/box/a\n");
    EXPECT_EQ(cgroup_quota_processors(cpu_quota_places{other.c_str(), places.cgroup_root}), 0);
}

TEST(CpuQuota, AffinityBoundedByQuota) {
    struct { int affinity, quota, usable; } cases[] = {
        {15, 0, 15}, {15, 4, 4}, {2, 8, 2}, {1, 1, 1}, {0, 0, 1}, {0, 3, 3}, {-1, 0, 1},
    };
    for (const auto &c : cases)
        EXPECT_EQ(bounded_processors(c.affinity, c.quota), c.usable) << c.affinity << " " << c.quota;
    EXPECT_GE(usable_processors(system_cpu_quota_places()), 1);
}

} // namespace
