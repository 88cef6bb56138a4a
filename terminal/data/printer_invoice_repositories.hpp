#pragma once

#include <optional>
#include <string>
#include <vector>

#include "terminal/data/local_database.hpp"
#include "terminal/data/records.hpp"

namespace velmora::data {

// printerDB (store `printers`).
class PrinterRepository {
 public:
  explicit PrinterRepository(LocalDatabase& db) : db_(db) {}

  std::optional<Printer> getById(const std::string& id);
  // The first printer, in key order, whose `defaultPrinter` is true.
  std::optional<Printer> getDefault();
  std::vector<Printer> getAll();
  void save(const Printer& printer);
  void remove(const std::string& id);

 private:
  LocalDatabase& db_;
};

// invoiceDB (store `invoices`).
class InvoiceRepository {
 public:
  explicit InvoiceRepository(LocalDatabase& db) : db_(db) {}

  std::optional<Invoice> getById(const std::string& id);
  std::vector<Invoice> getByStatus(const std::string& status);
  std::vector<Invoice> getAll();
  // Invoices whose `createdAt` lies between the two moments, both included.
  std::vector<Invoice> getByDateRange(runtime::Millis from, runtime::Millis to);
  // save and update stamp `updatedAt` with now; create stores the invoice as given.
  Invoice save(const Invoice& invoice);
  Invoice update(const Invoice& invoice) { return save(invoice); }
  void create(const Invoice& invoice);
  void remove(const std::string& id);
  // "F" + yy + mm + "-" + the next number of this local month, four digits at least.
  std::string getNextInvoiceNumber();

 private:
  LocalDatabase& db_;
};

}  // namespace velmora::data
