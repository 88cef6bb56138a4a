/*
 * Reads and writes stock adjustments in the `stockAdjustments` store through the shared repository
 * helpers. Creating an adjustment also sets the product's stock through ProductRepository.
 */
#include "terminal/data/stock_adjustment_repository.hpp"

#include "terminal/data/repository_support.hpp"

namespace velmora::data {
namespace {

constexpr const char* kStore = "stockAdjustments";

}  // namespace

std::optional<StockAdjustment> StockAdjustmentRepository::getById(const std::string& id) {
  return repo::getRecord<StockAdjustment>(db_, kStore, id);
}

std::vector<StockAdjustment> StockAdjustmentRepository::getByProduct(const std::string& productId) {
  return repo::typed<StockAdjustment>(
      repo::readIndexKey(db_, kStore, "by-product", productId,
                         [&](const Json& r) { return repo::textOf(r, "productId") == productId; }));
}

std::vector<StockAdjustment> StockAdjustmentRepository::getAll() {
  return repo::getAllRecords<StockAdjustment>(db_, kStore);
}

std::vector<StockAdjustment> StockAdjustmentRepository::getRecent(std::size_t limit) {
  // The whole by-date index, newest first. The scan fallback keeps only records that have
  // createdAt.
  return repo::typed<StockAdjustment>(repo::readIndex(
      db_, kStore, "by-date", KeyRange{}, [](const Json& r) { return r.contains("createdAt"); },
      Direction::Descending, limit));
}

void StockAdjustmentRepository::save(const StockAdjustment& adjustment) {
  repo::putRecord(db_, kStore, adjustment);
}

void StockAdjustmentRepository::create(const StockAdjustment& adjustment) {
  // The adjustment is stored in its own write before the stock update, so if updateStock throws,
  // the adjustment stays stored. The product's stock is set to newQuantity, not changed by a
  // difference.
  save(adjustment);
  products_.updateStock(adjustment.productId, adjustment.newQuantity);
}

void StockAdjustmentRepository::remove(const std::string& id) {
  db_.openDatabase().remove(kStore, id);
}

}  // namespace velmora::data
