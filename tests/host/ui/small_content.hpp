#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/ui/content_table.hpp"

namespace velmora::testing {

// A content table made in the test from plain texts, compressed as the build does it.
class SmallContent {
 public:
  explicit SmallContent(const std::map<std::string, std::string>& files);

  const std::vector<host::ContentEntry>& entries() const { return entries_; }
  const std::string& plain(const std::string& path) const { return files_.at(path); }

 private:
  std::map<std::string, std::string> files_;
  std::map<std::string, std::string> compressed_;
  std::vector<host::ContentEntry> entries_;
};

std::string brotliCompress(const std::string& plain);

}  // namespace velmora::testing
