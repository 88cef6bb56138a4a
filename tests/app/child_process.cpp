/*
 * Runs a program through fork and execve with its standard output on a pipe. readLine reads pipe
 * chunks into `pending_` and hands them out one line at a time. running reaps the child without
 * blocking and caches its code in `status_`; stop and the destructor rely on that cache, so a
 * reaped pid is never waited on again.
 */
#include "tests/app/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <thread>
#include <utility>

extern char** environ;

namespace velmora::testing {

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::map<std::string, std::string>& environment) {
  // The child gets the test's own environment with the entries of `environment` overriding equal
  // keys; the map sorts the result by name.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    const auto eq = entry.find('=');
    if (eq != std::string::npos) env[entry.substr(0, eq)] = entry.substr(eq + 1);
  }
  for (const auto& [key, value] : environment) env[key] = value;
  std::vector<std::string> envText;
  for (const auto& [key, value] : env) envText.push_back(key + "=" + value);
  std::vector<char*> envp;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<std::string> args = argv;
  std::vector<char*> argp;
  for (auto& a : args) argp.push_back(a.data());
  argp.push_back(nullptr);

  int pipeFds[2];
  // O_CLOEXEC closes both pipe ends in the child on exec; the copy made by dup2 lacks the flag, so
  // standard output survives.
  if (::pipe2(pipeFds, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    ::dup2(pipeFds[1], STDOUT_FILENO);
    ::execve(argp[0], argp.data(), envp.data());
    ::_exit(127);
  }
  ::close(pipeFds[1]);
  // With the write end closed in the parent, read returns 0 once the child's output is closed.
  out_ = pipeFds[0];
}

ChildProcess::~ChildProcess() {
  if (running()) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (out_ >= 0) ::close(out_);
}

std::optional<std::string> ChildProcess::readLine(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (pending_.find('\n') == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd p{out_, POLLIN, 0};
    // A time-out or poll error returns nothing but keeps `pending_`, so a later call goes on where
    // this one stopped.
    if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) return std::nullopt;
    char chunk[4096];
    const auto n = ::read(out_, chunk, sizeof chunk);
    if (n <= 0) {
      // The output ended: a last line without its line feed still counts.
      if (pending_.empty()) return std::nullopt;
      return std::exchange(pending_, std::string());
    }
    pending_.append(chunk, static_cast<std::size_t>(n));
  }
  const auto eol = pending_.find('\n');
  std::string line = pending_.substr(0, eol);
  // Removes the line together with its line feed.
  pending_.erase(0, eol + 1);
  return line;
}

bool ChildProcess::running() {
  if (status_) return false;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    // An exit code as is, a signal as 128 plus its number: SIGKILL (9) gives 137.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return false;
  }
  return true;
}

std::optional<int> ChildProcess::stop(int signal, std::chrono::milliseconds limit) {
  // An ended child is not signalled again; its cached code is returned.
  if (!running()) return status_;
  ::kill(pid_, signal);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Polls the exit: waitpid has no time-out of its own.
  while (running()) {
    if (std::chrono::steady_clock::now() > deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return status_;
}

std::optional<std::string> findOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  if (!path) return std::nullopt;
  std::string list = path;
  std::size_t start = 0;
  // `<=` lets a trailing colon yield an empty entry, which joins to the bare name, relative to the
  // working directory.
  while (start <= list.size()) {
    // When no colon remains, npos is capped to the size, so the last entry runs to the end.
    const auto end = std::min(list.find(':', start), list.size());
    const auto candidate = std::filesystem::path(list.substr(start, end - start)) / program;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
    start = end + 1;
  }
  return std::nullopt;
}

}  // namespace velmora::testing
