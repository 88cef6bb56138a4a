#pragma once

// The tests build alert inputs with designated initializers; g++ 12 warns about every member
// left to its default value there.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

#include <string>
#include <vector>

#include "terminal/runtime/moments.hpp"
#include "terminal/telegram/builders.hpp"

namespace velmora::telegram::testing {

// 15 January 2026, 14:30 local time: the moment every builder test runs at.
inline runtime::Millis testNow() {
  return runtime::fromLocal(2026, 1, 15, 14, 30);
}

inline std::vector<AlertItem> numberedItems(int count) {
  std::vector<AlertItem> items;
  for (int i = 1; i <= count; ++i) {
    items.push_back({.name = "Article " + std::to_string(i), .qty = 1, .unitPrice = 10});
  }
  return items;
}

inline std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (true) {
    const std::size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end - start));
    if (end == std::string::npos) return lines;
    start = end + 1;
  }
}

inline int countLinesStartingWith(const std::string& text, const std::string& prefix) {
  int count = 0;
  for (const std::string& line : linesOf(text)) count += line.rfind(prefix, 0) == 0 ? 1 : 0;
  return count;
}

}  // namespace velmora::telegram::testing
