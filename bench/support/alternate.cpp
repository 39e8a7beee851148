// Times two commands as whole processes, started in turn (A B A B ...) so that a change in the
// machine's speed during the run touches both alike, and prints on one line: A's median wall
// time, B's, the median of the pairwise ratios A/B and the median of the pairwise differences
// A - B (times in ms). Output of the commands is thrown away; a command that fails ends the run.
//   alternate RUNS WARMUP A [ARGS...] -- B [ARGS...]
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace {

double nowMs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Wall time of one run in ms, or a negative value if it could not start or did not exit 0.
double runOnce(std::vector<char*>& argv)
{
    posix_spawn_file_actions_t io;
    posix_spawn_file_actions_init(&io);
    posix_spawn_file_actions_addopen(&io, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
    const double start = nowMs();
    pid_t pid = 0;
    const int failed = posix_spawnp(&pid, argv[0], &io, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&io);
    if (failed != 0)
        return -1;
    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR)
            return -1;
    }
    const double end = nowMs();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? end - start : -1;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 6) {
        std::fprintf(stderr, "usage: %s RUNS WARMUP A [ARGS...] -- B [ARGS...]\n", argv[0]);
        return 2;
    }
    const int runs = std::atoi(argv[1]);
    const int warmup = std::atoi(argv[2]);
    std::vector<char*> a, b;
    int i = 3;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i)
        a.push_back(argv[i]);
    for (++i; i < argc; ++i)
        b.push_back(argv[i]);
    if (runs < 1 || warmup < 0 || a.empty() || b.empty()) {
        std::fprintf(stderr, "%s: nothing to run\n", argv[0]);
        return 2;
    }
    a.push_back(nullptr);
    b.push_back(nullptr);
    std::vector<double> ta, tb, ratio, diff;
    for (int k = 0; k < warmup + runs; ++k) {
        const double x = runOnce(a);
        const double y = runOnce(b);
        if (x < 0 || y < 0) {
            std::fprintf(stderr, "%s: %s failed\n", argv[0], x < 0 ? a[0] : b[0]);
            return 1;
        }
        if (k < warmup)
            continue;
        ta.push_back(x);
        tb.push_back(y);
        ratio.push_back(x / y);
        diff.push_back(x - y);
    }
    std::printf("%.2f %.2f %.3f %.2f\n", median(ta), median(tb), median(ratio), median(diff));
    return 0;
}
