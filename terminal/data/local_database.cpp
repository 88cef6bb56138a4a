/*
 * Opens the shared POS database lazily: on the first openDatabase() call it creates the folder,
 * opens the file with the upgrade step, then seeds it.
 */
#include "terminal/data/local_database.hpp"

#include <system_error>

namespace velmora::data {

LocalDatabase::LocalDatabase(std::filesystem::path file, const runtime::Clock& clock,
                             std::string adminPin)
    : file_(std::move(file)), clock_(clock), adminPin_(std::move(adminPin)) {}

ObjectDatabase& LocalDatabase::openDatabase() {
  if (db_) return *db_;
  if (file_.has_parent_path()) {
    // A failure here is ignored because the open that follows fails in its place.
    std::error_code ignored;  // opening reports a missing folder with a clearer message
    std::filesystem::create_directories(file_.parent_path(), ignored);
  }
  db_ = ObjectDatabase::open(file_, kPosDatabaseVersion, upgradePosDatabase);
  // db_ is already set when seeding runs, so after a seed that throws, the next call returns the
  // handle without seeding again.
  seedPosDatabase(*db_, clock_, adminPin_);
  return *db_;
}

}  // namespace velmora::data
