// A tmux server of its own for one session of an end-to-end test: its
// socket lies in a temporary folder of its own, so that neither another
// test's server nor one that is still shutting down can answer, and no
// configuration file is read. The end of the scope kills the server, waits
// until its process is gone and removes the socket with its folder.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace veldrask::testing {

class TmuxServer {
 public:
  // Starts the server with one detached session `name`, `columns` x `rows`,
  // whose pane runs `command` through /bin/sh with `env` ("NAME=value").
  // The pane outlives the command only if the command waits at its end.
  TmuxServer(const std::string& name, int columns, int rows, const std::string& command,
             const std::vector<std::string>& env = {});
  ~TmuxServer();
  TmuxServer(const TmuxServer&) = delete;
  TmuxServer& operator=(const TmuxServer&) = delete;

  static bool available();
  // Whether the session was started (a failure is also reported to the test).
  bool started() const { return server_pid_ > 0; }

  // Runs `tmux ARGS` against this server; gives its standard output.
  std::string run(const std::vector<std::string>& args) const;
  // The session's pane: its text, with `escapes` its colours as SGR
  // sequences too; keys sent to it as tmux names them.
  std::string capture(bool escapes = false) const;
  void send_keys(const std::vector<std::string>& keys) const;

  // Whether the pane's terminal echoes typed characters: a program that
  // reads keys one by one turns the echo off before it waits for any.
  bool pane_echoes() const;

 private:
  TempDir folder_;
  std::string socket_;
  std::string session_;
  std::string pane_tty_;
  pid_t server_pid_ = -1;
};

// Polls `condition` every 20 ms until it holds or `limit` has passed; gives
// whether it held.
bool eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit = std::chrono::seconds(20));

}  // namespace veldrask::testing
