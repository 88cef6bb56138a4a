/*
 * Formats each console line and hands it, under one mutex, to the installed sink or else to
 * standard error; swapping the sink takes the same mutex, so no line reaches a half-replaced sink.
 */
#include "terminal/runtime/console.hpp"

#include <cstdio>
#include <mutex>

namespace velmora::runtime {
namespace {

std::mutex& sinkMutex() {
  static std::mutex m;
  return m;
}

ConsoleSink& sink() {
  static ConsoleSink s;
  return s;
}

// Example: ("error", "Payment error:", "timeout") gives "Payment error: timeout", printed on
// standard error as "[error] Payment error: timeout"; an empty detail adds no space.
void emit(std::string_view level, std::string_view text, std::string_view detail) {
  std::string line(text);
  if (!detail.empty()) {
    line += ' ';
    line += detail;
  }
  // The sink runs while the mutex is held, so a sink must not log through these functions itself.
  std::lock_guard lock(sinkMutex());
  if (sink()) {
    sink()(level, line);
  } else {
    std::fprintf(stderr, "[%.*s] %s\n", static_cast<int>(level.size()), level.data(), line.c_str());
  }
}

}  // namespace

void consoleError(std::string_view text, std::string_view detail) {
  emit("error", text, detail);
}
void consoleWarn(std::string_view text, std::string_view detail) {
  emit("warn", text, detail);
}
void consoleInfo(std::string_view text, std::string_view detail) {
  emit("info", text, detail);
}

ConsoleSink setConsoleSink(ConsoleSink next) {
  std::lock_guard lock(sinkMutex());
  ConsoleSink previous = std::move(sink());
  sink() = std::move(next);
  return previous;
}

}  // namespace velmora::runtime
