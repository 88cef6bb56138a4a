#pragma once

#include <sys/types.h>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace velmora::testing {

// A private CUPS scheduler for the tests: its own folder, listening on 127.0.0.1 at a free port,
// no browsing, no sharing, no authentication. While it runs, CUPS_SERVER points this process
// (and the tools it starts) at it. Needs root (the scheduler runs its backends as lp).
class CupsdHarness {
 public:
  // Starts the scheduler; throws std::runtime_error (with the scheduler's error log) when it
  // can't.
  CupsdHarness();
  ~CupsdHarness();
  CupsdHarness(const CupsdHarness&) = delete;
  CupsdHarness& operator=(const CupsdHarness&) = delete;

  // Why a harness can't run here (not root, no cupsd), or "" when it can.
  static std::string unavailable_reason();

  // "127.0.0.1:<port>", the value of CUPS_SERVER.
  const std::string& server() const { return server_; }

  // A raw queue (no filter, bytes unchanged) whose device is socket://127.0.0.1:<device_port>,
  // enabled and accepting jobs.
  void add_raw_queue(const std::string& name, std::uint16_t device_port);
  void remove_queue(const std::string& name);
  void set_default(const std::string& name);
  // Stopped: jobs are accepted and wait; started again: they print.
  void stop_queue(const std::string& name);
  void start_queue(const std::string& name);
  // Refuses new jobs.
  void reject_jobs(const std::string& name);

  // The names of the jobs that have reached a printer, in order (from the scheduler's page log).
  std::vector<std::string> printed_job_names() const;
  // The scheduler's error log, for failure messages.
  std::string error_log() const;

 private:
  void run_tool(const std::vector<std::string>& argv) const;
  void start(std::uint16_t port);
  void stop();

  std::filesystem::path dir_;
  std::string server_;
  pid_t pid_ = -1;
};

}  // namespace velmora::testing
