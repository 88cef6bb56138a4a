/*
 * Reads and writes catalogue products and categories in the `products` and `categories` stores,
 * through `db_`, which opens the database on first use. Apart from the category lookup, each
 * product filter loads every product and drops the ones that do not match in memory.
 */
#include "terminal/data/catalogue_repositories.hpp"

#include "terminal/data/repository_support.hpp"

namespace velmora::data {
namespace {

constexpr const char* kProducts = "products";
constexpr const char* kCategories = "categories";

}  // namespace

std::optional<Product> ProductRepository::getById(const std::string& id) {
  return repo::getRecord<Product>(db_, kProducts, id);
}

std::vector<Product> ProductRepository::getByCategory(const std::string& categoryId) {
  // The `by-category` index finds the candidates. Each record's categoryId is then compared as
  // JSON with the asked text, so a record whose categoryId is missing or null never matches.
  return repo::typed<Product>(repo::readIndexKey(
      db_, kProducts, "by-category", categoryId,
      [&](const Json& r) { return r.value("categoryId", Json()) == Json(categoryId); }));
}

std::vector<Product> ProductRepository::getAll() {
  return repo::getAllRecords<Product>(db_, kProducts);
}

std::vector<Product> ProductRepository::getAvailable() {
  auto products = getAll();
  std::erase_if(products, [](const Product& p) { return !p.available; });
  return products;
}

std::vector<Product> ProductRepository::getLowStock(double defaultThreshold) {
  auto products = getAll();
  std::erase_if(products, [defaultThreshold](const Product& p) {
    // stockTracked() is tested first, so stockQuantity is dereferenced only for tracked products.
    // Only stock above the threshold is dropped: a stock of 5 with no own threshold is kept under
    // the default of 5.
    return !p.stockTracked() || *p.stockQuantity > p.lowStockThreshold.value_or(defaultThreshold);
  });
  return products;
}

void ProductRepository::updateStock(const std::string& id, double quantity) {
  // The read and the save are two separate steps, not one transaction. An unknown id returns
  // before anything is written.
  auto product = getById(id);
  if (!product) return;
  product->stockQuantity = quantity;
  save(*product);
}

void ProductRepository::save(const Product& product) {
  repo::putRecord(db_, kProducts, product);
}

void ProductRepository::remove(const std::string& id) {
  db_.openDatabase().remove(kProducts, id);
}

std::optional<Category> CategoryRepository::getById(const std::string& id) {
  return repo::getRecord<Category>(db_, kCategories, id);
}

std::vector<Category> CategoryRepository::getAll() {
  return repo::getAllRecords<Category>(db_, kCategories);
}

void CategoryRepository::save(const Category& category) {
  repo::putRecord(db_, kCategories, category);
}

void CategoryRepository::remove(const std::string& id) {
  db_.openDatabase().remove(kCategories, id);
}

}  // namespace velmora::data
