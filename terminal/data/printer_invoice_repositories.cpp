/*
 * Printer and invoice repositories over the local database, each write being a single put of the
 * whole record. The default printer and the date range are found by filtering a full read of the
 * store in memory. The next invoice number is derived from the stored invoices: it takes one above
 * the highest number found under the current local month's prefix.
 */
#include "terminal/data/printer_invoice_repositories.hpp"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "terminal/data/repository_support.hpp"
#include "terminal/runtime/moments.hpp"

namespace velmora::data {
namespace {

constexpr const char* kPrinters = "printers";
constexpr const char* kInvoices = "invoices";

// JavaScript's parseInt on the rest of a number: leading digits, else 0.
long long leadingNumber(const std::string& text) {
  // Leading spaces and tabs are skipped, then digits are read. For example, "0042abc" gives 42 and
  // "x7" gives 0. Digits stop being taken once the value reaches 10^12, which keeps it far from
  // overflow.
  long long value = 0;
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
  bool any = false;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9' && value < 1'000'000'000'000LL; ++i) {
    value = value * 10 + (text[i] - '0');
    any = true;
  }
  return any ? value : 0;
}

}  // namespace

std::optional<Printer> PrinterRepository::getById(const std::string& id) {
  return repo::getRecord<Printer>(db_, kPrinters, id);
}

std::optional<Printer> PrinterRepository::getDefault() {
  // getAll returns printers in key order, so the first one marked default wins when several are
  // marked.
  for (auto& printer : getAll()) {
    if (printer.defaultPrinter) return printer;
  }
  return std::nullopt;
}

std::vector<Printer> PrinterRepository::getAll() {
  return repo::getAllRecords<Printer>(db_, kPrinters);
}

void PrinterRepository::save(const Printer& printer) {
  // A printer with the same id is replaced whole.
  repo::putRecord(db_, kPrinters, printer);
}

void PrinterRepository::remove(const std::string& id) {
  db_.openDatabase().remove(kPrinters, id);
}

std::optional<Invoice> InvoiceRepository::getById(const std::string& id) {
  return repo::getRecord<Invoice>(db_, kInvoices, id);
}

std::vector<Invoice> InvoiceRepository::getByStatus(const std::string& status) {
  return repo::typed<Invoice>(
      repo::readIndexKey(db_, kInvoices, "by-status", status,
                         [&](const Json& r) { return repo::textOf(r, "status") == status; }));
}

std::vector<Invoice> InvoiceRepository::getAll() {
  return repo::getAllRecords<Invoice>(db_, kInvoices);
}

std::vector<Invoice> InvoiceRepository::getByDateRange(runtime::Millis from, runtime::Millis to) {
  // The whole store is read and filtered in memory. Invoices without createdAt are dropped. Both
  // bounds are kept: from=100, to=200 keeps createdAt 100 and 200.
  auto invoices = getAll();
  std::erase_if(invoices, [&](const Invoice& i) {
    return !i.createdAt || i.createdAt->ms < from || i.createdAt->ms > to;
  });
  return invoices;
}

Invoice InvoiceRepository::save(const Invoice& invoice) {
  // The stamped copy is both written and returned, so the caller sees the updatedAt that was
  // stored.
  Invoice stamped = invoice;
  stamped.updatedAt = Moment{db_.now()};
  repo::putRecord(db_, kInvoices, stamped);
  return stamped;
}

void InvoiceRepository::create(const Invoice& invoice) {
  // Unlike save, this does not stamp updatedAt.
  repo::putRecord(db_, kInvoices, invoice);
}

void InvoiceRepository::remove(const std::string& id) {
  db_.openDatabase().remove(kInvoices, id);
}

std::string InvoiceRepository::getNextInvoiceNumber() {
  const auto local = runtime::toLocal(db_.now());
  char prefix[16];
  // The year and month come from local time, each as two digits; for example, March 2025 gives
  // "F2503-".
  std::snprintf(prefix, sizeof prefix, "F%02d%02d-", local.year % 100, local.month);
  long long highest = 0;
  bool any = false;
  for (const auto& invoice : getAll()) {
    // Numbers from other months are skipped, so numbering restarts at 1 each month.
    if (!invoice.invoiceNumber.starts_with(prefix)) continue;
    // Only the part after the prefix is read. For example, "F2503-0041" gives 41, and "F2503-abc"
    // gives 0.
    highest = std::max(highest, leadingNumber(invoice.invoiceNumber.substr(std::strlen(prefix))));
    any = true;
  }
  // A month with no invoices yet starts at 1.
  const long long next = any ? highest + 1 : 1;
  char number[48];
  // %04lld pads to at least four digits, and wider numbers print in full. For example, a highest
  // of 41 gives "F2503-0042", and 12345 gives "F2503-12346".
  std::snprintf(number, sizeof number, "%s%04lld", prefix, next);
  return number;
}

}  // namespace velmora::data
