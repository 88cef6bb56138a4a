/*
 * Checks that orders whose save has returned survive a SIGKILL. In each of four rounds, a forked
 * child saves paid orders in a loop and writes an order's index to a pipe only after its save
 * returns. The parent reads a random number of acknowledgements between 1 and 40, kills the child
 * and drains the pipe. It then reopens the shared file, requires SQLite's integrity check to
 * report ok, and checks that every acknowledged order from this and earlier rounds is present and
 * paid.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <random>
#include <set>

#include "terminal/data/repositories.hpp"
#include "tests/support/manual_clock.hpp"
#include "tests/support/temp_dir.hpp"

namespace velmora::data {
namespace {

// Saves paid orders one after another and reports each one whose save returned, until killed.
[[noreturn]] void saveUntilKilled(const std::filesystem::path& file, int round, int pipeOut) {
  // Any exception ends the child with code 2 through _exit, so the child never returns into the
  // test's own code; the parent accepts only death by SIGKILL.
  try {
    testing::ManualClock clock;
    LocalDatabase local(file, clock, "4821");
    Repositories db(local);
    // The loop has no exit condition; the child leaves it only when killed or through one of the
    // _exit calls.
    for (std::int32_t i = 0;; ++i) {
      Order o;
      o.id = "order-" + std::to_string(round) + "-" + std::to_string(i);
      o.status = "paid";
      o.total = 10 + i;
      o.paymentMethod = "cash";
      o.sessionId = "session-" + std::to_string(round);
      o.items.push_back(
          OrderItem{"line", "prod-1", "Atay", 1, 10.0 + i, 10.0 + i, {}, {}, {}, Json::object()});
      db.orderDB.save(o);
      clock.advance(1);
      // The index is written only after save returned, so each acknowledgement stands for a
      // completed save; a short write ends the child with code 3.
      if (write(pipeOut, &i, sizeof i) != sizeof i) _exit(3);
    }
  } catch (...) {
    _exit(2);
  }
}

TEST(Durability, EveryAcknowledgedOrderSurvivesSigkill) {
  testing::TempDir dir;
  const auto file = dir / LocalDatabase::kFileName;
  std::mt19937 random(std::random_device{}());
  std::set<std::string> acknowledged;

  for (int round = 0; round < 4; ++round) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // In the child, close the read end and enter saveUntilKilled, which never returns.
    if (child == 0) {
      close(fds[0]);
      saveUntilKilled(file, round, fds[1]);
    }
    // The parent closes its write end so that reads reach end of file once the child's end closes.
    close(fds[1]);
    const int killAfter = std::uniform_int_distribution<int>(1, 40)(random);
    for (int seen = 0; seen < killAfter; ++seen) {
      std::int32_t i = 0;
      ASSERT_EQ(read(fds[0], &i, sizeof i), static_cast<ssize_t>(sizeof i)) << "child stopped";
      acknowledged.insert("order-" + std::to_string(round) + "-" + std::to_string(i));
    }
    kill(child, SIGKILL);
    // Acknowledgements already in the pipe when the kill landed count as well.
    std::int32_t i = 0;
    // Drains until read stops returning a whole index, which happens once the killed child's write
    // end is closed.
    while (read(fds[0], &i, sizeof i) == static_cast<ssize_t>(sizeof i)) {
      acknowledged.insert("order-" + std::to_string(round) + "-" + std::to_string(i));
    }
    close(fds[0]);
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // Only death by SIGKILL is accepted; an exit code means the child failed before being killed.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;

    testing::ManualClock clock;
    LocalDatabase local(file, clock, "4821");
    auto& handle = local.openDatabase();
    {
      auto check = handle.connection().prepare("PRAGMA integrity_check");
      ASSERT_TRUE(check.step());
      EXPECT_EQ(check.text(0), "ok");
    }
    // Orders acknowledged in earlier rounds are checked again, so later kills must not lose them
    // either.
    for (const auto& id : acknowledged) {
      auto stored = handle.get("orders", id);
      ASSERT_TRUE(stored) << id << " was acknowledged but is gone";
      EXPECT_EQ(stored->at("status"), "paid");
    }
  }
}

}  // namespace
}  // namespace velmora::data
