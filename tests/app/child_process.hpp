#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace velmora::testing {

// A program started by a test, with its standard output on a pipe and its standard error shared
// with the test's. Killed at the end if it is still running.
class ChildProcess {
 public:
  ChildProcess(const std::vector<std::string>& argv,
               const std::map<std::string, std::string>& environment);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line of standard output without its line feed (the last one may lack it); nothing
  // when the output ended or `limit` passed first.
  std::optional<std::string> readLine(std::chrono::milliseconds limit);
  bool running();
  // Sends `signal` and waits up to `limit`; the exit code, 128 + the signal that ended it, or
  // nothing when it did not end in time.
  std::optional<int> stop(int signal, std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  int out_ = -1;
  std::string pending_;
  std::optional<int> status_;
};

// The full path of an executable of this name on the PATH.
std::optional<std::string> findOnPath(const std::string& program);

}  // namespace velmora::testing
