/* cli_run.h -- runs the built cadscribe binary in a fresh scratch directory
 * for the end-to-end tests: a sandbox directory (removed again by its guard),
 * files placed in it and read back, and one run of the binary with its
 * standard output, standard error and exit status captured. Header only;
 * shared by the test programs that drive the binary. */
#ifndef CADSCRIBE_TESTS_CLI_RUN_H
#define CADSCRIBE_TESTS_CLI_RUN_H

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace cli {

/* Path of the binary under test: the CADSCRIBE_BIN compile definition, else
 * the environment variable of the same name; empty when neither is set. */
inline std::string binary_path() {
#ifdef CADSCRIBE_BIN
    std::string path = CADSCRIBE_BIN;
    if (!path.empty()) return path;
#endif
    const char *env = std::getenv("CADSCRIBE_BIN");
    return env ? std::string(env) : std::string();
}

/* A scratch directory made with mkdtemp; the guard removes it with all its
 * contents (symbolic links are removed, never followed). */
struct Sandbox {
    std::string root;
    Sandbox() {
        const char *tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/cadscribe-test-XXXXXX";
        std::vector<char> buf(pattern.begin(), pattern.end());
        buf.push_back('\0');
        if (mkdtemp(buf.data())) root = buf.data();
    }
    ~Sandbox() {
        if (root.empty()) return;
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    Sandbox(const Sandbox &) = delete;
    Sandbox &operator=(const Sandbox &) = delete;
};

/* Absolute path of rel inside the sandbox ("" gives the root itself). */
inline std::string path_in(const Sandbox &box, const std::string &rel) {
    return rel.empty() ? box.root : box.root + "/" + rel;
}

/* Creates the directory rel (and its parents) in the sandbox; answers false
 * when that fails. */
inline bool make_dir(const Sandbox &box, const std::string &rel) {
    std::error_code err;
    std::filesystem::create_directories(path_in(box, rel), err);
    return !err;
}

/* Writes content byte for byte to rel in the sandbox, creating parent
 * directories; answers false when the file cannot be written. */
inline bool put_file(const Sandbox &box, const std::string &rel, const std::string &content) {
    std::filesystem::path full = path_in(box, rel);
    std::error_code err;
    if (full.has_parent_path()) std::filesystem::create_directories(full.parent_path(), err);
    std::ofstream out(full, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    return static_cast<bool>(out.flush());
}

/* Reads rel from the sandbox into *content; answers false when it is not a
 * readable regular file (a missing file included). */
inline bool read_file(const Sandbox &box, const std::string &rel, std::string *content) {
    std::string full = path_in(box, rel);
    struct stat st;
    if (stat(full.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream in(full, std::ios::binary);
    if (!in) return false;
    std::ostringstream text;
    text << in.rdbuf();
    *content = text.str();
    return true;
}

/* Answers whether anything (a dangling symbolic link included) is at rel. */
inline bool exists_in(const Sandbox &box, const std::string &rel) {
    struct stat st;
    return lstat(path_in(box, rel).c_str(), &st) == 0;
}

/* The outcome of one run. status is the exit status; a run ended by a
 * signal has status -1 and the signal in term_signal. */
struct Outcome {
    std::string out;
    std::string err;
    int status = -1;
    int term_signal = 0;
    bool timed_out = false;
    bool started = false; /* false: the binary could not be run at all */
};

/* Runs the binary with working directory cwd_rel of the sandbox, argument 0
 * argv0 and the given further arguments, passed as they are (no shell).
 * Waits at most timeout_seconds, then kills the run and sets timed_out. */
inline Outcome run_in(const Sandbox &box, const std::string &cwd_rel, const std::string &argv0,
                      const std::vector<std::string> &args, int timeout_seconds = 60) {
    Outcome result;
    std::string bin = binary_path();
    if (bin.empty() || box.root.empty()) return result;
    int out_pipe[2], err_pipe[2], exec_pipe[2];
    if (pipe(out_pipe) != 0) return result;
    if (pipe(err_pipe) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        return result;
    }
    if (pipe2(exec_pipe, O_CLOEXEC) != 0) {
        close(out_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[0]);
        close(err_pipe[1]);
        return result;
    }
    std::string cwd = path_in(box, cwd_rel);
    std::vector<std::string> argv_text;
    argv_text.push_back(argv0);
    argv_text.insert(argv_text.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &a : argv_text)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[0]);
        close(out_pipe[1]);
        close(err_pipe[0]);
        close(err_pipe[1]);
        close(exec_pipe[0]);
        int devnull = open("/dev/null", O_RDONLY);
        if (devnull >= 0) dup2(devnull, 0);
        int code = 0;
        if (chdir(cwd.c_str()) == 0) execv(bin.c_str(), argv.data());
        code = errno;
        ssize_t ignored = write(exec_pipe[1], &code, sizeof code);
        (void)ignored;
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_pipe[1]);
    close(exec_pipe[1]);
    if (pid < 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        close(exec_pipe[0]);
        return result;
    }

    time_t deadline = time(nullptr) + timeout_seconds;
    struct pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string *sinks[2] = {&result.out, &result.err};
    int open_count = 2;
    while (open_count > 0) {
        long left = static_cast<long>(deadline - time(nullptr));
        if (left <= 0) {
            result.timed_out = true;
            kill(pid, SIGKILL);
            break;
        }
        int ready = poll(fds, 2, static_cast<int>(left * 1000));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) continue;
        for (int i = 0; i < 2; i++) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            char chunk[4096];
            ssize_t n = read(fds[i].fd, chunk, sizeof chunk);
            if (n > 0) {
                sinks[i]->append(chunk, static_cast<size_t>(n));
            } else if (n == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                open_count--;
            }
        }
    }
    for (int i = 0; i < 2; i++)
        if (fds[i].fd >= 0) close(fds[i].fd);

    int wait_status = 0;
    while (waitpid(pid, &wait_status, 0) < 0 && errno == EINTR) {
    }
    int exec_errno = 0;
    bool exec_failed = read(exec_pipe[0], &exec_errno, sizeof exec_errno) == sizeof exec_errno;
    close(exec_pipe[0]);
    result.started = !exec_failed;
    if (WIFEXITED(wait_status)) {
        result.status = WEXITSTATUS(wait_status);
    } else if (WIFSIGNALED(wait_status)) {
        result.term_signal = WTERMSIG(wait_status);
    }
    return result;
}

/* run_in with the sandbox root as working directory and "cadscribe" as
 * argument 0. */
inline Outcome run(const Sandbox &box, const std::vector<std::string> &args) {
    return run_in(box, "", "cadscribe", args);
}

} // namespace cli

#endif
