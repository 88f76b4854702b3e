// How many bytes the program sends to its terminal, and how much CPU it
// uses while it waits for the final key. Runs the built program in a
// pseudo-terminal and prints its figures; run by hand.
//
//   console_bytes_bench [TERM ...]      (default: xterm-256color tmux-256color)
//
// Figures, with their targets:
//   whole success dialogue, six-letter name   <= 2048 bytes (80 x 25)
//   the same dialogue on a 120 x 40 window    <= 2048 bytes
//   one key typed at the end of the line      <= 32 bytes
//   one key inserted in a 60-byte line        <= redrawn tail + 32 bytes
//   100 KB pasted into the line               < 0.1 s of CPU
//   a second without input in each wait (the editor, the final key, the
//   fatal report's key, the break's, the report of a FIFO named as the
//   palette): 0 ns of CPU and 0 system calls (the process is not run at
//   all, and reads and writes nothing); the call it waits in is shown
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The program in a pseudo-terminal (25 x 80 unless told). Output processing
// of the pseudo-terminal is off, so every byte counted is one the program
// wrote.
class Session {
 public:
  Session(const std::string& type, const std::string& dir, int rows = 25, int columns = 80) {
    winsize size{};
    size.ws_row = static_cast<unsigned short>(rows);
    size.ws_col = static_cast<unsigned short>(columns);
    termios modes{};
    cfmakeraw(&modes);
    modes.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    modes.c_iflag |= ICRNL;
    modes.c_cc[VERASE] = 0x7f;
    modes.c_cc[VINTR] = 3;
    modes.c_cc[VMIN] = 1;
    pid_ = forkpty(&master_, nullptr, &modes, &size);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      setenv("TERM", type.c_str(), 1);
      setenv("LC_ALL", "C.UTF-8", 1);
      execl(VELDRASK_BINARY, "veldrask", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Session() {
    if (pid_ > 0 && !ended_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    close(master_);
  }

  // Reads what comes within `limit`; false when nothing came.
  bool pump(std::chrono::milliseconds limit) {
    pollfd fd{master_, POLLIN, 0};
    if (poll(&fd, 1, static_cast<int>(limit.count())) <= 0) return false;
    char buffer[65536];
    const ssize_t got = read(master_, buffer, sizeof buffer);
    if (got <= 0) return false;
    output_.append(buffer, static_cast<std::size_t>(got));
    return true;
  }
  bool wait_for(const std::string& text, std::chrono::milliseconds timeout = 5s) {
    const auto deadline = Clock::now() + timeout;
    while (output_.find(text) == std::string::npos) {
      if (Clock::now() >= deadline) return false;
      pump(20ms);
    }
    return true;
  }
  // Until nothing has come for a while.
  void settle() {
    const auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline && pump(150ms)) {}
  }
  void send(const std::string& bytes) {
    if (write(master_, bytes.data(), bytes.size()) < 0) std::perror("write");
  }
  // Many bytes, written as the program takes them, its output read meanwhile
  // so that neither side blocks the other.
  void send_all(const std::string& bytes) {
    std::size_t sent = 0;
    const auto deadline = Clock::now() + 30s;
    while (sent < bytes.size() && Clock::now() < deadline) {
      pollfd fd{master_, POLLIN | POLLOUT, 0};
      if (poll(&fd, 1, 100) <= 0) continue;
      if ((fd.revents & POLLIN) != 0) pump(0ms);
      if ((fd.revents & POLLOUT) != 0) {
        const std::size_t chunk = std::min<std::size_t>(bytes.size() - sent, 4096);
        const ssize_t done = write(master_, bytes.data() + sent, chunk);
        if (done > 0) sent += static_cast<std::size_t>(done);
      }
    }
  }
  int wait_exit() {
    int status = 0;
    const auto deadline = Clock::now() + 5s;
    while (Clock::now() < deadline) {
      pump(20ms);
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        ended_ = true;
        while (pump(20ms)) {}
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
    }
    return -1;
  }
  // CPU seconds (user and system) the program has used so far: from the
  // scheduler's nanosecond count where the kernel keeps one, else from the
  // clock ticks of /proc/PID/stat.
  double cpu_seconds() const {
    std::ifstream schedstat("/proc/" + std::to_string(pid_) + "/schedstat");
    long long nanoseconds = 0;
    if (schedstat >> nanoseconds) return static_cast<double>(nanoseconds) / 1e9;
    std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string field;
    long long ticks = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14 || i == 15) ticks += std::stoll(field);
    }
    return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
  }
  // What the scheduler counts for the process: nanoseconds on a CPU and
  // the times it was run; and the read and write calls it made.
  struct Activity {
    long long cpu_ns = -1;
    long long runs = -1;
    long long read_write_calls = -1;
  };
  Activity activity() const {
    Activity a;
    std::ifstream schedstat("/proc/" + std::to_string(pid_) + "/schedstat");
    long long waited = 0;
    if (!(schedstat >> a.cpu_ns >> waited >> a.runs)) a.cpu_ns = a.runs = -1;
    std::ifstream io("/proc/" + std::to_string(pid_) + "/io");
    std::string key;
    long long value = 0;
    long long calls = 0;
    int found = 0;
    while (io >> key >> value) {
      if (key == "syscr:" || key == "syscw:") {
        calls += value;
        ++found;
      }
    }
    if (found == 2) a.read_write_calls = calls;
    return a;
  }
  // The system call the process is in now, with the timeout it gave where
  // the call is a poll: "poll(2 fds, timeout -1)", or the raw line.
  std::string current_call() const {
    std::ifstream file("/proc/" + std::to_string(pid_) + "/syscall");
    std::string line;
    std::getline(file, line);
    std::istringstream fields(line);
    long number = -1;
    std::string first, second, third;
    if (!(fields >> number >> first >> second >> third)) return line;
    if (number == 7) {  // poll on x86-64
      return "poll(" + std::to_string(std::stoll(second, nullptr, 16)) + " fds, timeout " +
             std::to_string(static_cast<int>(std::stoll(third, nullptr, 16))) + ")";
    }
    return "call " + std::to_string(number);
  }
  std::size_t bytes() const { return output_.size(); }
  const std::string& output() const { return output_; }

 private:
  int master_ = -1;
  pid_t pid_ = -1;
  bool ended_ = false;
  std::string output_;
};

std::string palette() {
  std::string out = "JASC-PAL\r\n0100\r\n256\r\n";
  for (int k = 0; k < 256; ++k) out += std::to_string(k) + " " + std::to_string(k / 2) + " 255\r\n";
  return out;
}

const char* verdict(bool ok) { return ok ? "ok" : "OVER TARGET"; }

// The bytes of the whole success dialogue on a window of that size.
void measure_dialogue(const std::string& type, const std::string& dir, int rows, int columns) {
  Session session(type, dir, rows, columns);
  if (!session.wait_for("(without extention)?")) {
    std::printf("  %d x %d: the program showed no prompt on its terminal\n", columns, rows);
    return;
  }
  session.settle();
  session.send("sunset");
  session.settle();
  session.send("\r");
  if (!session.wait_for("Press any key to exit...")) return;
  session.settle();
  session.send("q");
  const int code = session.wait_exit();
  std::printf("  whole success dialogue, %3d x %2d:    %5zu bytes (target 2048) %s, exit code %d\n", columns, rows,
              session.bytes(), verdict(session.bytes() <= 2048), code);
}

// 100 KB of letters pasted into the line: the CPU it costs and the bytes
// drawn meanwhile. The line takes 255 of them; the rest are refused.
void measure_paste(const std::string& type, const std::string& dir) {
  Session session(type, dir);
  if (!session.wait_for("(without extention)?")) return;
  session.settle();
  std::string paste;
  for (int i = 0; i < 100 * 1024; ++i) paste += static_cast<char>('a' + i % 26);
  const std::size_t before_bytes = session.bytes();
  const double before = session.cpu_seconds();
  session.send_all(paste);
  session.settle();
  const double cpu = session.cpu_seconds() - before;
  const std::size_t drawn = session.bytes() - before_bytes;
  const auto bells = static_cast<std::size_t>(
      std::count(session.output().begin() + static_cast<std::ptrdiff_t>(before_bytes), session.output().end(), '\a'));
  std::printf("  100 KB pasted:                       %.4f s CPU (target < 0.1) %s, %zu bytes drawn, %zu bells\n", cpu,
              verdict(cpu < 0.1), drawn, bells);
  session.send("\x03");
  session.wait_exit();
}

// One second without input in each of the program's waits: what the process
// did meanwhile.
void measure_waits(const std::string& type, const std::string& dir) {
  struct Wait {
    const char* name;
    const char* typed;
    const char* shown;  // the wait has begun once this is on the terminal
  };
  const Wait waits[] = {
      {"the editor", "half", "half"},
      {"the final key", "sunset\r", "Press any key to exit..."},
      {"the fatal report", "missing\r", "Hit any key to return to system"},
      {"the break", "ab\x03", "Hit any key to return to system"},
      {"a FIFO's report", "fifo\r", "Hit any key to return to system"},
  };
  for (const Wait& wait : waits) {
    Session session(type, dir);
    if (!session.wait_for("(without extention)?")) {
      std::printf("  the program showed no prompt on its terminal\n");
      return;
    }
    session.settle();
    session.send(wait.typed);
    if (!session.wait_for(wait.shown)) {
      std::printf("  %s: never reached\n", wait.name);
      continue;
    }
    session.settle();
    const Session::Activity before = session.activity();
    const auto start = Clock::now();
    std::this_thread::sleep_for(1s);
    const Session::Activity after = session.activity();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const std::string call = session.current_call();
    const long long cpu = after.cpu_ns - before.cpu_ns;
    const long long runs = after.runs - before.runs;
    const long long calls = after.read_write_calls - before.read_write_calls;
    const bool ok = cpu == 0 && runs == 0 && calls == 0;
    std::printf("  %.2f s waiting for %-17s %lld ns CPU, run %lld times, %lld reads and writes, in %s %s\n", seconds,
                (std::string(wait.name) + ":").c_str(), cpu, runs, calls, call.c_str(),
                ok ? "ok (no system call)" : "OVER TARGET");
    session.send("\x03");
    session.send("q");
    session.wait_exit();
  }
}

void measure(const std::string& type, const std::string& dir) {
  std::printf("TERM=%s\n", type.c_str());
  measure_dialogue(type, dir, 25, 80);
  measure_dialogue(type, dir, 40, 120);
  measure_paste(type, dir);
  measure_waits(type, dir);
  {
    Session session(type, dir);
    if (!session.wait_for("(without extention)?")) return;
    session.settle();
    session.send("sunse");
    session.settle();
    std::size_t before = session.bytes();
    session.send("t");
    session.settle();
    const std::size_t at_end = session.bytes() - before;
    std::printf("  one key at the end of the line:      %5zu bytes (target 32) %s\n", at_end, verdict(at_end <= 32));

    // A line of 60 bytes, the cursor on its 31st, insert mode.
    // Letters that all differ from their neighbours, so that every cell of
    // the tail changes when it moves right.
    std::string rest;
    for (int i = 0; i < 54; ++i) rest += static_cast<char>('a' + i % 26);
    session.send(rest);
    session.settle();
    session.send("\x1b[H");
    session.settle();
    for (int i = 0; i < 30; ++i) session.send("\x1b[C");
    session.settle();
    session.send("\x1b[2~");
    session.settle();
    before = session.bytes();
    session.send("X");
    session.settle();
    const std::size_t inserted = session.bytes() - before;
    const std::size_t tail = 60 - 30 + 1;
    std::printf("  one key inserted mid-line:           %5zu bytes (target %zu) %s\n", inserted, tail + 32,
                verdict(inserted <= tail + 32));
    session.send("\x03");
    session.wait_exit();
  }
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> types;
  for (int i = 1; i < argc; ++i) types.emplace_back(argv[i]);
  if (types.empty()) types = {"xterm-256color", "tmux-256color"};

  std::string pattern = (std::filesystem::temp_directory_path() / "console-bench-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    std::perror("mkdtemp");
    return 1;
  }
  const std::filesystem::path dir = pattern;
  std::ofstream(dir / "sunset.pal", std::ios::binary) << palette();
  if (mkfifo((dir / "fifo.pal").c_str(), 0600) != 0) std::perror("mkfifo");
  for (const std::string& type : types) measure(type, dir.string());
  std::filesystem::remove_all(dir);
  return 0;
}
