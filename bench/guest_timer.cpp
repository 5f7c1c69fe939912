// kestrow-bench-timer RUNS COMMAND [ARG...]: runs COMMAND RUNS times, its
// output thrown away, and prints the wall time of each run and their
// median in milliseconds, on the monotonic clock. For the QEMU guest, whose
// busybox time counts in hundredths of a second: too coarse for a command
// that takes some 50 ms there. Ends with 1 when a run did not exit with 0.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// One run of argv; its exit code, or -1 when it could not run or was killed.
int RunOnce(char** argv) {
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
    }
    execvp(argv[0], argv);
    _exit(127);
  }
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 2 ? std::atoi(argv[1]) : 0;
  if (runs < 1) {
    std::fprintf(stderr, "usage: kestrow-bench-timer RUNS COMMAND [ARG...]\n");
    return 2;
  }
  std::vector<double> ms;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    const int code = RunOnce(argv + 2);
    ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    if (code != 0) {
      std::fprintf(stderr, "kestrow-bench-timer: %s ended with %d in run %d\n", argv[2], code, i + 1);
      return 1;
    }
  }
  std::printf("runs (ms):");
  for (double m : ms) std::printf(" %.1f", m);
  std::sort(ms.begin(), ms.end());
  std::printf("\nmedian: %.1f ms\n", ms[ms.size() / 2]);
  return 0;
}
