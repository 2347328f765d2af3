/* cpu_quota.h -- how many processors a process may keep busy: the
 * processors of its affinity mask, bounded by the CPU bandwidth quota of its
 * control group (cgroup v2 cpu.max, or v1 cpu.cfs_quota_us over
 * cpu.cfs_period_us) or of any group above it. A quota of q microseconds a
 * period of p lets q / p processors run all the time; the bound is that,
 * rounded down, and never below 1. Every file is looked up by a path the
 * caller gives, so that the rules can be tried on files of one's own. */
#ifndef CADSCRIBE_CPU_QUOTA_H
#define CADSCRIBE_CPU_QUOTA_H

/* Processors a cgroup v2 cpu.max file allows ("QUOTA PERIOD", or "max
 * PERIOD" for no limit); 0 when it sets no limit, cannot be read, or does
 * not parse. */
int cpu_max_processors(const char *cpu_max_path);

/* Processors the cgroup v1 files allow (a quota of -1: no limit); 0 as
 * cpu_max_processors. */
int cfs_quota_processors(const char *quota_path, const char *period_path);

/* Where the process's groups are named and mounted. */
struct cpu_quota_places {
    const char *self_cgroup; /* the process's groups, as /proc/self/cgroup lists them */
    const char *cgroup_root; /* where the hierarchies are mounted, as /sys/fs/cgroup */
};

/* The places of this system. */
inline cpu_quota_places system_cpu_quota_places() {
    return cpu_quota_places{"/proc/self/cgroup", "/sys/fs/cgroup"};
}

/* The lowest bound set on the process's groups and their ancestors: the v2
 * group's cpu.max under cgroup_root or cgroup_root/unified, and the v1
 * group of the cpu controller under cgroup_root/cpu or
 * cgroup_root/cpu,cpuacct. 0 when none is set or nothing can be read. */
int cgroup_quota_processors(const cpu_quota_places &places);

/* affinity_processors bounded by quota_processors (0: no bound); at least 1. */
int bounded_processors(int affinity_processors, int quota_processors);

/* The processors this process may keep busy: its affinity mask's count,
 * bounded by cgroup_quota_processors(places); 1 when the mask cannot be
 * read. */
int usable_processors(const cpu_quota_places &places);

#endif
