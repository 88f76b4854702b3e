/* Runs one program with standard input from a file and standard output to
 * /dev/null, stops it as it exits (ptrace's exit event, before the kernel
 * takes its memory down), and copies its /proc/PID/smaps to standard
 * output, followed by a line "status N" with its exit status. Nothing is
 * changed in the traced program: no breakpoint is set, so its pages are
 * faulted in exactly as in an untraced run.
 *     spawn_smaps INPUT_FILE PROGRAM */
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>

static int copy_smaps(pid_t pid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%d/smaps", (int)pid);
  FILE* smaps = fopen(path, "r");
  if (!smaps) return -1;
  char buffer[8192];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, smaps)) > 0) fwrite(buffer, 1, n, stdout);
  fclose(smaps);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  pid_t pid = fork();
  if (pid < 0) return 2;
  if (pid == 0) {
    int in = open(argv[1], O_RDONLY);
    int out = open("/dev/null", O_WRONLY);
    if (in < 0 || out < 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    if (ptrace(PTRACE_TRACEME, 0, 0, 0) != 0) _exit(125);
    execl(argv[2], argv[2], (char*)0);
    _exit(127);
  }
  int status = 0;
  int copied = 0;
  /* The first stop is the exec's SIGTRAP; from there on the exit event is
   * asked for, and every other signal is passed on to the program. */
  if (waitpid(pid, &status, 0) < 0 || !WIFSTOPPED(status)) return 2;
  ptrace(PTRACE_SETOPTIONS, pid, 0, (void*)(long)(PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL));
  ptrace(PTRACE_CONT, pid, 0, 0);
  for (;;) {
    if (waitpid(pid, &status, 0) < 0) return 2;
    if (WIFEXITED(status) || WIFSIGNALED(status)) break;
    if (!WIFSTOPPED(status)) continue;
    int signal = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      if (!copied && copy_smaps(pid) == 0) copied = 1;
    } else {
      signal = WSTOPSIG(status);
    }
    ptrace(PTRACE_CONT, pid, 0, (void*)(long)signal);
  }
  printf("status %d\n", WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  return copied ? 0 : 2;
}
