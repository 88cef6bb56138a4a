#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "host/platform/spooler.hpp"

namespace velmora::testing {

// A spooler in memory: the printers it lists, the jobs it was given, and failures on demand.
class FakeSpooler final : public host::platform::Spooler {
 public:
  struct Job {
    std::string printer;
    std::string bytes;
    std::string document;
  };

  std::vector<host::platform::SpoolerEntry> printers;
  std::optional<std::string> list_error;  // the system text of a failing listing
  // Decides each job's outcome (all bytes accepted when unset). Runs before the job is recorded.
  std::function<host::platform::SpoolOutcome(const Job&)> on_job;
  // Runs on every listing (a test moves its clock here).
  std::function<void()> on_list;

  std::optional<std::vector<host::platform::SpoolerEntry>> list_printers(
      std::string& error) override;
  host::platform::SpoolOutcome send_raw_job(const std::string& printer_name, std::string_view bytes,
                                            const std::string& document_name) override;

  std::vector<Job> jobs() const;
  int listings() const;

 private:
  mutable std::mutex mutex_;
  std::vector<Job> jobs_;
  int listings_ = 0;
};

}  // namespace velmora::testing
