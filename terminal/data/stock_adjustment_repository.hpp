#pragma once

#include <optional>
#include <string>
#include <vector>

#include "terminal/data/catalogue_repositories.hpp"
#include "terminal/data/local_database.hpp"
#include "terminal/data/records.hpp"

namespace velmora::data {

// stockAdjustmentDB (store `stockAdjustments`).
class StockAdjustmentRepository {
 public:
  StockAdjustmentRepository(LocalDatabase& db, ProductRepository& products)
      : db_(db), products_(products) {}

  std::optional<StockAdjustment> getById(const std::string& id);
  std::vector<StockAdjustment> getByProduct(const std::string& productId);
  std::vector<StockAdjustment> getAll();
  // Newest `createdAt` first, at most `limit`.
  std::vector<StockAdjustment> getRecent(std::size_t limit = 100);
  void save(const StockAdjustment& adjustment);
  // Stores the adjustment, then sets the product's stock to its `newQuantity`.
  void create(const StockAdjustment& adjustment);
  void remove(const std::string& id);

 private:
  LocalDatabase& db_;
  ProductRepository& products_;
};

}  // namespace velmora::data
