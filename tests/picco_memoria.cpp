// picco_memoria FILE PROGRAM [ARGS...]: runs PROGRAM, writes its peak
// resident memory in KiB into FILE and ends as PROGRAM ended (same status,
// same signal).
//
// A process's peak memory, as wait4 reports it, includes what it held
// between fork and exec. The tests fork from a large process; this small
// one in between makes the figure the program's own.
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 127;
  const pid_t pid = fork();
  if (pid < 0) return 127;
  if (pid == 0) {
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  int stato = 0;
  rusage uso{};
  while (wait4(pid, &stato, 0, &uso) < 0) {
  }
  if (std::FILE* file = std::fopen(argv[1], "w")) {
    std::fprintf(file, "%ld\n", uso.ru_maxrss);
    std::fclose(file);
  }
  if (WIFSIGNALED(stato)) {
    signal(WTERMSIG(stato), SIG_DFL);
    raise(WTERMSIG(stato));
  }
  return WIFEXITED(stato) ? WEXITSTATUS(stato) : 127;
}
