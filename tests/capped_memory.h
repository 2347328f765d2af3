/* capped_memory.h -- runs a piece of test code in a child process whose
 * address space is capped a little above what it already uses, so that large
 * (or, once the cap is reached, any) requests to the system allocator fail.
 * Answers the child's exit status and everything it wrote on standard error.
 * Not usable under AddressSanitizer or valgrind, which manage memory
 * themselves: capped_memory_usable() says so. */
#ifndef CADSCRIBE_TESTS_CAPPED_MEMORY_H
#define CADSCRIBE_TESTS_CAPPED_MEMORY_H

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__has_include)
#if __has_include(<valgrind/valgrind.h>)
#include <valgrind/valgrind.h>
#endif
#endif

#if defined(__SANITIZE_ADDRESS__)
#define CAPPED_MEMORY_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CAPPED_MEMORY_UNDER_ASAN 1
#endif
#endif

struct CappedRun {
    int status;      /* exit status of the child; -1 if it did not exit normally */
    std::string err; /* what the child wrote on standard error */
};

/* Headroom left above the child's current address-space size. */
enum { CAPPED_MEMORY_HEADROOM = 64 << 20 };

/* False under AddressSanitizer or valgrind. */
inline bool capped_memory_usable() {
#ifdef CAPPED_MEMORY_UNDER_ASAN
    return false;
#else
#ifdef RUNNING_ON_VALGRIND
    if (RUNNING_ON_VALGRIND) return false;
#endif
    const char *preload = getenv("LD_PRELOAD");
    if (preload != nullptr && strstr(preload, "vgpreload") != nullptr) return false;
    return true;
#endif
}

/* Runs body() (answering an int exit status) in a capped child process. */
template <class Body> CappedRun run_with_capped_memory(Body body) {
    CappedRun run{-1, ""};
    int fds[2];
    if (pipe(fds) != 0) return run;
    fflush(stdout);
    fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return run;
    }
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        close(fds[1]);
        long pages = 0;
        FILE *statm = fopen("/proc/self/statm", "r");
        if (statm == nullptr || fscanf(statm, "%ld", &pages) != 1) _exit(100);
        fclose(statm);
        rlim_t cap = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) +
                     CAPPED_MEMORY_HEADROOM;
        struct rlimit limit = {cap, cap};
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(101);
        _exit(body());
    }
    close(fds[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = read(fds[0], buffer, sizeof buffer)) > 0)
        run.err.append(buffer, static_cast<size_t>(got));
    close(fds[0]);
    int wstatus = 0;
    if (waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
    return run;
}

#endif
