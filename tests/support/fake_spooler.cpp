/*
 * Implements the in-memory spooler. Each listing is counted, runs the test's hook, then returns
 * either the configured failure text or the configured printers. Each raw job is copied, given an
 * outcome and recorded.
 */
#include "tests/support/fake_spooler.hpp"

namespace velmora::testing {

std::optional<std::vector<host::platform::SpoolerEntry>> FakeSpooler::list_printers(
    std::string& error) {
  {
    std::lock_guard lock(mutex_);
    ++listings_;
  }
  // The lock is already released here, so the hook may call listings() or jobs() without
  // deadlocking.
  if (on_list) on_list();
  if (list_error) {
    error = *list_error;
    return std::nullopt;
  }
  return printers;
}

host::platform::SpoolOutcome FakeSpooler::send_raw_job(const std::string& printer_name,
                                                       std::string_view bytes,
                                                       const std::string& document_name) {
  Job job{printer_name, std::string(bytes), document_name};
  host::platform::SpoolOutcome outcome;
  // By default every byte counts as written; a set on_job replaces this outcome entirely.
  outcome.written = bytes.size();
  if (on_job) outcome = on_job(job);
  std::lock_guard lock(mutex_);
  jobs_.push_back(std::move(job));
  return outcome;
}

std::vector<FakeSpooler::Job> FakeSpooler::jobs() const {
  std::lock_guard lock(mutex_);
  return jobs_;
}

int FakeSpooler::listings() const {
  std::lock_guard lock(mutex_);
  return listings_;
}

}  // namespace velmora::testing
