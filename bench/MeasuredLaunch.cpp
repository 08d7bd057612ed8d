// The download benchmark's launcher: runs one program to its end and writes down what the kernel
// counted for it alone.
//
//   reveziz_bench_launch REPORT PROGRAM [ARGUMENT...]
//
// writes "status S wall-ns W cpu-us C peak-kib P vcs V ivcs I" to REPORT (the program's exit
// status, or 128 plus the signal that ended it; its wall time from start to exit; its user and
// system time; its peak resident memory; the times its threads gave up the processor to wait, and
// the times they were made to) and exits with that status.
//
// The benchmark itself is a large process (Qt, a stand-in service client), and a program started
// straight from it inherits its memory high-water mark: the kernel carries the old address
// space's peak into the process's own across exec, so wait4() would report the benchmark's size
// for a program far smaller. This launcher is exec'd first and is small (a few MiB): the program
// it forks and execs carries at most the launcher's mark, and what wait4() reports is its own.
//
// Only the C library is used, so that the launcher stays that small.

#include <cerrno>
#include <cstdio>
#include <ctime>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

long long nanoseconds(const timespec &t) {
    return static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec;
}

long long microseconds(const timeval &t) {
    return static_cast<long long>(t.tv_sec) * 1000000LL + t.tv_usec;
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s REPORT PROGRAM [ARGUMENT...]\n", argv[0]);
        return 2;
    }
    timespec start{};
    clock_gettime(CLOCK_MONOTONIC, &start);
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("fork");
        return 2;
    }
    if (pid == 0) {
        execvp(argv[2], argv + 2);
        std::fprintf(stderr, "cannot start %s\n", argv[2]);
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    while (wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            std::perror("wait4");
            return 2;
        }
    }
    timespec end{};
    clock_gettime(CLOCK_MONOTONIC, &end);

    const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    FILE *report = std::fopen(argv[1], "w");
    if (report == nullptr) {
        std::perror(argv[1]);
        return 2;
    }
    std::fprintf(report, "status %d wall-ns %lld cpu-us %lld peak-kib %ld vcs %ld ivcs %ld\n", code,
                 nanoseconds(end) - nanoseconds(start),
                 microseconds(usage.ru_utime) + microseconds(usage.ru_stime), usage.ru_maxrss, usage.ru_nvcsw,
                 usage.ru_nivcsw);
    if (std::fclose(report) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    return code;
}
