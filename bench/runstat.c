/* runstat.c -- runs a command (or one command per listed file) and reports
 * its wall time and the peak resident set size of its processes, for the
 * benchmark script. Peak RSS is the ru_maxrss that wait4 returns for each
 * child, the figure /usr/bin/time -v prints as "Maximum resident set size".
 *
 * Usage: runstat [-C DIR] [-o OUT] [-l LIST] -- PROGRAM ARG...
 *   -C DIR   run the children in DIR
 *   -o OUT   append the children's standard output to OUT (default /dev/null)
 *   -l LIST  run PROGRAM once per line of LIST, each argument "{}" replaced
 *            by that line; the time covers all runs, one after another
 * Prints one line on standard output: "WALL_SECONDS MAXRSS_KB RUNS FAILED
 * USER_SECONDS SYSTEM_SECONDS", where FAILED counts children that did not
 * exit with status 0 and the CPU times are summed over the children. Answers
 * status 0 when every child succeeded, 1 otherwise, 2 on a usage error. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char **environ;

static double now_seconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec * 1e-9;
}

/* CPU times summed over the children. */
static double user_seconds, system_seconds;

static double seconds_of(struct timeval t) { return (double)t.tv_sec + (double)t.tv_usec * 1e-6; }

/* Spawns argv with standard output on out_fd and waits; adds to *failed
 * when it does not exit with 0, raises *maxrss_kb to its peak RSS, adds its
 * CPU times. */
static void run_one(char **argv, int out_fd, long *maxrss_kb, int *failed) {
    posix_spawn_file_actions_t actions;
    struct rusage usage;
    pid_t pid;
    int status = 0;

    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_fd, STDOUT_FILENO);
    if (posix_spawnp(&pid, argv[0], &actions, NULL, argv, environ) != 0) {
        perror(argv[0]);
        (*failed)++;
        posix_spawn_file_actions_destroy(&actions);
        return;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (wait4(pid, &status, 0, &usage) < 0) {
        perror("wait4");
        (*failed)++;
        return;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        (*failed)++;
    if (usage.ru_maxrss > *maxrss_kb)
        *maxrss_kb = usage.ru_maxrss;
    user_seconds += seconds_of(usage.ru_utime);
    system_seconds += seconds_of(usage.ru_stime);
}

int main(int argc, char **argv) {
    const char *dir = NULL, *out = "/dev/null", *list = NULL;
    long maxrss_kb = 0;
    int failed = 0, runs = 0, opt, out_fd;
    double start, wall;

    while ((opt = getopt(argc, argv, "+C:o:l:")) != -1) {
        switch (opt) {
        case 'C': dir = optarg; break;
        case 'o': out = optarg; break;
        case 'l': list = optarg; break;
        default: return 2;
        }
    }
    if (optind >= argc) {
        fprintf(stderr, "usage: %s [-C DIR] [-o OUT] [-l LIST] -- PROGRAM ARG...\n", argv[0]);
        return 2;
    }
    out_fd = open(out, O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out_fd < 0) {
        perror(out);
        return 2;
    }
    if (dir != NULL && chdir(dir) != 0) {
        perror(dir);
        return 2;
    }
    char **cmd = argv + optind;
    int ncmd = argc - optind;

    if (list == NULL) {
        start = now_seconds();
        run_one(cmd, out_fd, &maxrss_kb, &failed);
        wall = now_seconds() - start;
        runs = 1;
    } else {
        /* Read every name first so that only the runs are timed. */
        FILE *lf = fopen(list, "r");
        if (lf == NULL) {
            perror(list);
            return 2;
        }
        size_t cap = 1024, count = 0;
        char **names = malloc(cap * sizeof *names);
        char line[4096];
        while (names != NULL && fgets(line, sizeof line, lf) != NULL) {
            line[strcspn(line, "\r\n")] = '\0';
            if (line[0] == '\0')
                continue;
            if (count == cap) {
                cap *= 2;
                char **grown = realloc(names, cap * sizeof *names);
                if (grown == NULL) {
                    free(names);
                    names = NULL;
                    break;
                }
                names = grown;
            }
            names[count] = strdup(line);
            if (names[count] == NULL)
                break;
            count++;
        }
        fclose(lf);
        char **args = malloc((size_t)(ncmd + 1) * sizeof *args);
        if (names == NULL || args == NULL) {
            fprintf(stderr, "runstat: out of memory\n");
            return 2;
        }
        args[ncmd] = NULL;
        start = now_seconds();
        for (size_t k = 0; k < count; k++) {
            for (int a = 0; a < ncmd; a++)
                args[a] = strcmp(cmd[a], "{}") == 0 ? names[k] : cmd[a];
            run_one(args, out_fd, &maxrss_kb, &failed);
        }
        wall = now_seconds() - start;
        runs = (int)count;
    }
    printf("%.6f %ld %d %d %.6f %.6f\n", wall, maxrss_kb, runs, failed, user_seconds, system_seconds);
    return failed == 0 ? 0 : 1;
}
