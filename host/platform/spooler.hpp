#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::host::platform {

// One printer as the system's print spooler lists it; the name is passed on untouched.
struct SpoolerEntry {
  std::string name;
  bool is_default = false;
};

// The step of a RAW job at which the spooler said no. The host words the message for each step,
// so the text is the same whichever spooler is underneath.
enum class SpoolStep { OpenPrinter, StartDocument, StartPage, Write };

struct SpoolFailure {
  SpoolStep step;
  std::string system_text;  // the system's own error text for that step
};

// How a RAW job ended: a failure at some step, or the number of bytes the spooler accepted.
struct SpoolOutcome {
  std::optional<SpoolFailure> failure;
  std::size_t written = 0;
};

// The installed printers and RAW jobs (Windows: winspool; Linux: CUPS). Every job handed to the
// spooler is either finished or cancelled before send_raw_job returns: a failed job never stays
// half-open in the queue.
class Spooler {
 public:
  virtual ~Spooler() = default;

  // The installed printers in the system's order, or nothing and the system's error text in
  // `error` when the listing call itself fails. No printer at all is an empty list.
  virtual std::optional<std::vector<SpoolerEntry>> list_printers(std::string& error) = 0;

  // One RAW job holding `bytes`, named `document_name` in the queue. The bytes reach the printer
  // as they are: no driver rendering, no dialog.
  virtual SpoolOutcome send_raw_job(const std::string& printer_name, std::string_view bytes,
                                    const std::string& document_name) = 0;
};

// The spooler of this machine.
Spooler& system_spooler();

}  // namespace velmora::host::platform
