#pragma once

#include <optional>
#include <string>
#include <vector>

#include "terminal/data/local_database.hpp"
#include "terminal/data/records.hpp"

namespace velmora::data {

// productDB: the catalogue's products (store `products`).
class ProductRepository {
 public:
  explicit ProductRepository(LocalDatabase& db) : db_(db) {}

  std::optional<Product> getById(const std::string& id);
  std::vector<Product> getByCategory(const std::string& categoryId);
  std::vector<Product> getAll();
  // The products whose `available` is true.
  std::vector<Product> getAvailable();
  // Tracked products whose stock is at most their own threshold, or `defaultThreshold` when they
  // have none. Untracked products (no stock, or -1) are never low.
  std::vector<Product> getLowStock(double defaultThreshold = 5);
  // Sets the stock of an existing product; nothing happens for an unknown id.
  void updateStock(const std::string& id, double quantity);
  void save(const Product& product);
  void create(const Product& product) { save(product); }
  void update(const Product& product) { save(product); }
  void remove(const std::string& id);

 private:
  LocalDatabase& db_;
};

// categoryDB (store `categories`).
class CategoryRepository {
 public:
  explicit CategoryRepository(LocalDatabase& db) : db_(db) {}

  std::optional<Category> getById(const std::string& id);
  std::vector<Category> getAll();
  void save(const Category& category);
  void create(const Category& category) { save(category); }
  void update(const Category& category) { save(category); }
  void remove(const std::string& id);

 private:
  LocalDatabase& db_;
};

}  // namespace velmora::data
