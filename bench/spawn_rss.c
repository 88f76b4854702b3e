/* Runs one program with standard input from a file and standard output to
 * /dev/null, and prints its wall time in seconds, its peak resident memory
 * in KiB, its exit status, and its minor and major page faults. Being small
 * itself, it keeps the parent's memory out of the child's figures.
 *     spawn_rss INPUT_FILE PROGRAM */
#include <fcntl.h>
#include <stdio.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  struct timespec start, end;
  clock_gettime(CLOCK_MONOTONIC, &start);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open(argv[1], O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    execl(argv[2], argv[2], (char*)0);
    _exit(127);
  }
  int status = 0;
  struct rusage usage;
  if (wait4(pid, &status, 0, &usage) < 0) return 2;
  clock_gettime(CLOCK_MONOTONIC, &end);
  double seconds = (double)(end.tv_sec - start.tv_sec) + (double)(end.tv_nsec - start.tv_nsec) / 1e9;
  /* The faults counted from the fork on: the child's own copy-on-write
   * faults before the exec are the same for both programs. */
  printf("%.6f %ld %d %ld %ld\n", seconds, usage.ru_maxrss, WIFEXITED(status) ? WEXITSTATUS(status) : -1,
         usage.ru_minflt, usage.ru_majflt);
  return 0;
}
