#include "host/posix/posix_streams.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <utility>

#include "host/posix/write_all.h"

namespace veldrask::host::posix {

namespace {

// The wait of the last bytes, written as the streams go away: nothing may
// end the run from a destructor, so no event is handed on (a signal that
// ends the run stays with the process, whose exit ends by it), and a full
// descriptor is not waited for.
class GiveUpAtOnce final : public WriteWait {
 public:
  bool wait_for_room(int) override { return false; }
};

}  // namespace

StreamKinds ask_stream_kinds() {
  StreamKinds kinds;
  struct stat st {};
  kinds.stdin_regular = fstat(STDIN_FILENO, &st) == 0 && S_ISREG(st.st_mode);
  // A regular file is no terminal, without asking.
  kinds.stdin_redirected = kinds.stdin_regular || isatty(STDIN_FILENO) == 0;
  // What never waits for anyone (a regular file, the null device) is no
  // terminal either, without asking; a terminal is always guarded.
  const bool may_wait = may_stall(STDOUT_FILENO);
  kinds.stdout_redirected = !may_wait || isatty(STDOUT_FILENO) == 0;
  kinds.stdout_guarded = may_wait;
  return kinds;
}

PosixStreams::PosixStreams(PosixProcess& process, const StreamKinds& kinds) : process_(process), kinds_(kinds) {}

PosixStreams::~PosixStreams() {
  GiveUpAtOnce give_up;
  write_all(STDOUT_FILENO, pending_output_, give_up, nullptr, kinds_.stdout_guarded);
}

bool PosixStreams::stdin_byte_ready() {
  if (at_end_ || position_ < buffered_ || kinds_.stdin_regular) return true;
  pollfd fd{STDIN_FILENO, POLLIN, 0};
  return poll(&fd, 1, 0) > 0;
}

int PosixStreams::read_stdin_byte() {
  if (position_ >= buffered_) {
    // What was written shows before a read that may wait, or take long. A
    // regular file's first buffer is there at once: what was written goes
    // out with the next flush (in a batch run, with the lines after it).
    if (!kinds_.stdin_regular || regular_fills_ > 0) flush_stdout();
    if (!refill()) return -1;
  }
  return buffer_[position_++];
}

bool PosixStreams::refill() {
  while (position_ >= buffered_) {
    if (at_end_) return false;
    // Input that can wait watches the events from its first read on. A
    // regular file never waits; the poll is then only for the events that
    // came meanwhile, in a run that watches them. A run that reads a large
    // one watches them from its 16th buffer on, so that a signal still ends
    // the run within a moment.
    if (!kinds_.stdin_regular || ++regular_fills_ == 16) process_.signals().watch();
    const int event_fd = process_.event_fd();
    if (!kinds_.stdin_regular || event_fd >= 0) {
      pollfd fds[2] = {{STDIN_FILENO, POLLIN, 0}, {event_fd, POLLIN, 0}};
      const int ready = poll(fds, event_fd >= 0 ? 2 : 1, -1);
      if (ready < 0) {
        if (errno == EINTR) continue;
        at_end_ = true;
        return false;
      }
      if (event_fd >= 0 && (fds[1].revents & POLLIN) != 0) {
        process_.dispatch();
        continue;
      }
      if (fds[0].revents == 0) continue;
    }
    const ssize_t got = read(STDIN_FILENO, buffer_, sizeof buffer_);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) {
      // The end of the input, or input that cannot be read any more.
      at_end_ = true;
      return false;
    }
    buffered_ = static_cast<int>(got);
    position_ = 0;
  }
  return true;
}

void PosixStreams::write_stdout(std::string_view bytes) {
  // Collected, so that a run costs a few write calls rather than one a byte.
  pending_output_.append(bytes);
  if (pending_output_.size() >= 4096) flush_stdout();
}

void PosixStreams::flush_stdout() {
  // Taken out first: a write cut short by the end of the run leaves nothing
  // behind to be sent twice.
  const std::string bytes = std::move(pending_output_);
  pending_output_.clear();
  // One that stopped taking bytes is waited for, watching for the end of the
  // run. The first failure is kept for the report at the end.
  int error = 0;
  if (bytes.empty()) return;
  if (!write_all(STDOUT_FILENO, bytes, process_, &error, kinds_.stdout_guarded) && error != 0 &&
      stdout_failure_.empty()) {
    stdout_failure_ = std::strerror(error);
  }
}

void PosixStreams::write_stderr(std::string_view bytes) { write_all(STDERR_FILENO, bytes, process_); }

}  // namespace veldrask::host::posix
