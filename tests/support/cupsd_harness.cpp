/*
 * Runs a private CUPS scheduler for printing tests. A temporary directory owned by lp holds its
 * configuration, spool, cache and logs, and cupsd runs in the foreground on a free loopback port.
 * The constructor refuses early unless root, cupsd and an lp user are present, then tries up to
 * three ports. start writes both configuration files, spawns cupsd and waits until it accepts
 * connections or exits. The queue helpers run lpadmin and the cups tools, which reach this server
 * through CUPS_SERVER, and printed jobs are read back from the page log.
 */
#include "tests/support/cupsd_harness.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

// environ is passed to every spawned process so that each one inherits CUPS_SERVER.
extern char** environ;

namespace velmora::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCupsd = "/usr/sbin/cupsd";

std::string read_all(const fs::path& path) {
  // A file that cannot be opened yields an empty string, because nothing is read from it.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

void write_all(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  // The stream is checked after writing, so an unopenable path or a failed write throws.
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

// Binding port 0 lets the kernel pick a free port, which getsockname reads back. The socket is
// closed before cupsd binds, so the port may be taken in between; the constructor's retries cover
// that.
std::uint16_t free_loopback_port() {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof addr;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
    throw std::runtime_error(std::string("no free loopback port: ") + std::strerror(errno));
  }
  ::close(fd);
  return ntohs(addr.sin_port);
}

// A successful connect counts as ready, and the socket is closed at once.
bool accepts_connections(std::uint16_t port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (fd >= 0) ::close(fd);
  return ok;
}

// Runs a program to its end with stdout and stderr in `output`; its exit status.
int spawn_and_wait(const std::vector<std::string>& argv, const fs::path& output) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Opens the output file as descriptor 1 in the child, then copies it onto 2, so both streams
  // land in one file.
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  std::vector<char*> args;
  for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  pid_t pid = -1;
  // posix_spawnp searches PATH for the tool named in argv[0].
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // A failed spawn returns -1, which run_tool treats like any nonzero exit status.
  if (rc != 0) return -1;
  int status = 0;
  // Retries waitpid when a signal interrupts it.
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A child ended by a signal also reports -1.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::string CupsdHarness::unavailable_reason() {
  // The checks run in order and the first reason found is returned; an empty string means the
  // harness can run.
  if (::geteuid() != 0) return "the private cupsd runs its backends as lp, which needs root";
  if (::access(kCupsd, X_OK) != 0) return "cupsd is not installed";
  if (!::getpwnam("lp")) return "there is no lp user";
  return "";
}

CupsdHarness::CupsdHarness() {
  if (auto why = unavailable_reason(); !why.empty()) throw std::runtime_error(why);
  // mkdtemp replaces the trailing XXXXXX in place, so the string is passed as a writable buffer.
  std::string pattern = (fs::temp_directory_path() / "velmora-cupsd-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  dir_ = pattern;
  // The backends run as lp and open the spooled files, so lp must reach and own everything.
  ::chmod(dir_.c_str(), 0755);
  const passwd* lp = ::getpwnam("lp");
  // The top directory gets mode 0755 so lp can enter it, and each subdirectory is handed to lp's
  // uid and gid.
  for (const char* sub : {"root", "cache", "state", "spool", "spool/tmp", "log"}) {
    fs::create_directories(dir_ / sub);
    ::chown((dir_ / sub).c_str(), lp->pw_uid, lp->pw_gid);
  }
  std::string last_error;
  // Up to three ports are tried. Each failed start has already left pid_ at -1, whether cupsd
  // exited or was stopped on timeout.
  for (int attempt = 0; attempt < 3; ++attempt) {
    try {
      start(free_loopback_port());
      return;
    } catch (const std::runtime_error& e) {
      last_error = e.what();  // most likely the port was taken in between; try another
    }
  }
  // After three failures the directory is removed here, because no destructor runs when a
  // constructor throws.
  std::error_code ec;
  fs::remove_all(dir_, ec);
  throw std::runtime_error(last_error);
}

void CupsdHarness::start(std::uint16_t port) {
  const std::string d = dir_.string();
  // cupsd listens on loopback only, with browsing, sharing and the web interface turned off. The
  // policy allows every request without authentication, and each page-log line holds the job id
  // and the job name separated by a bar.
  write_all(dir_ / "cupsd.conf",
            "Listen 127.0.0.1:" + std::to_string(port) +
                "\n"
                "Browsing No\n"
                "BrowseLocalProtocols none\n"
                "DefaultShared No\n"
                "WebInterface No\n"
                "DefaultAuthType None\n"
                "LogLevel warn\n"
                "MaxLogSize 0\n"
                "PageLogFormat %j|%{job-name}\n"
                "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n</Policy>\n");
  // Points every directory cupsd uses at the private tree and runs its backends as lp.
  write_all(dir_ / "cups-files.conf",
            "User lp\nGroup lp\nSystemGroup root\nSandboxing relaxed\n"
            "ServerRoot " +
                d +
                "/root\n"
                "CacheDir " +
                d +
                "/cache\n"
                "StateDir " +
                d +
                "/state\n"
                "RequestRoot " +
                d +
                "/spool\n"
                "TempDir " +
                d +
                "/spool/tmp\n"
                "AccessLog " +
                d +
                "/log/access_log\n"
                "ErrorLog " +
                d +
                "/log/error_log\n"
                "PageLog " +
                d + "/log/page_log\n");

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  const std::string out = d + "/log/cupsd.out";
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_adddup2(&actions, 1, 2);
  const std::string conf = d + "/cupsd.conf";
  const std::string files = d + "/cups-files.conf";
  // -f keeps cupsd in the foreground, so pid_ is the scheduler itself and waitpid can see when it
  // exits.
  const char* argv[] = {kCupsd, "-f", "-c", conf.c_str(), "-s", files.c_str(), nullptr};
  pid_t pid = -1;
  const int rc =
      posix_spawn(&pid, kCupsd, &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error(std::string("cannot start cupsd: ") + std::strerror(rc));
  pid_ = pid;

  // It is ready once it listens; it may also die at once (port taken, bad configuration).
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  // Polls every 20 ms. A child that has exited is reaped and reported with its output, and after
  // 15 s the process is stopped before throwing.
  while (!accepts_connections(port)) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      pid_ = -1;
      throw std::runtime_error("cupsd stopped at start:\n" + read_all(out) + error_log());
    }
    if (std::chrono::steady_clock::now() > deadline) {
      stop();
      throw std::runtime_error("cupsd did not listen within 15 s:\n" + error_log());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // CUPS_SERVER is set only once cupsd is listening, so the tools and library calls in this
  // process talk to this server.
  server_ = "127.0.0.1:" + std::to_string(port);
  ::setenv("CUPS_SERVER", server_.c_str(), 1);
}

void CupsdHarness::stop() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  int status = 0;
  // waitpid returns 0 while the child is still running; the pid or an error ends the loop.
  while (::waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  pid_ = -1;
}

CupsdHarness::~CupsdHarness() {
  // The scheduler is stopped before CUPS_SERVER is unset and before the directory it writes into
  // is removed.
  stop();
  ::unsetenv("CUPS_SERVER");
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

void CupsdHarness::run_tool(const std::vector<std::string>& argv) const {
  const fs::path output = dir_ / "log" / "tool.out";
  // The error message holds the command line, the tool's combined output and the scheduler's error
  // log.
  if (spawn_and_wait(argv, output) != 0) {
    std::string line;
    for (const auto& a : argv) line += a + " ";
    throw std::runtime_error(line + "failed:\n" + read_all(output) + error_log());
  }
}

void CupsdHarness::add_raw_queue(const std::string& name, std::uint16_t device_port) {
  // -E enables the queue and lets it accept jobs, and the raw model passes data unchanged to a
  // socket device on the given loopback port.
  run_tool({"lpadmin", "-p", name, "-E", "-v", "socket://127.0.0.1:" + std::to_string(device_port),
            "-m", "raw"});
}

void CupsdHarness::remove_queue(const std::string& name) {
  run_tool({"lpadmin", "-x", name});
}

void CupsdHarness::set_default(const std::string& name) {
  run_tool({"lpadmin", "-d", name});
}

void CupsdHarness::stop_queue(const std::string& name) {
  run_tool({"cupsdisable", name});
}

void CupsdHarness::start_queue(const std::string& name) {
  run_tool({"cupsenable", name});
}

void CupsdHarness::reject_jobs(const std::string& name) {
  run_tool({"cupsreject", name});
}

std::vector<std::string> CupsdHarness::printed_job_names() const {
  std::vector<std::string> names;
  // Each page-log line is split at its first bar, and the text after it is taken as the job name;
  // lines without a bar are skipped.
  std::istringstream log(read_all(dir_ / "log" / "page_log"));
  std::string line;
  while (std::getline(log, line)) {
    const auto bar = line.find('|');
    if (bar != std::string::npos) names.push_back(line.substr(bar + 1));
  }
  return names;
}

std::string CupsdHarness::error_log() const {
  return read_all(dir_ / "log" / "error_log");
}

}  // namespace velmora::testing
