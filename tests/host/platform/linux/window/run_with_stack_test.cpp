// The start-up context is built on a thread of its own whose stack is large enough for the
// toolkit; when no such thread can be had, start-up must stop rather than run the work anyway.
#include <gtest/gtest.h>
#include <pthread.h>

#include <limits>

#include "host/platform/window_shell.hpp"

namespace velmora::host::platform {
namespace {

TEST(RunWithStack, WorkRunsOnAThreadWithTheStackAskedFor) {
  constexpr std::size_t kAsked = 8 * 1024 * 1024;
  std::size_t stackBytes = 0;
  bool otherThread = false;
  const pthread_t caller = pthread_self();
  ASSERT_TRUE(run_with_stack(kAsked, [&] {
    otherThread = pthread_equal(pthread_self(), caller) == 0;
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &stackBytes);
    pthread_attr_destroy(&attr);
  }));
  EXPECT_TRUE(otherThread);
  EXPECT_GE(stackBytes, kAsked);
}

TEST(RunWithStack, AStackNoSystemCanGiveLeavesTheWorkUndone) {
  bool ran = false;
  EXPECT_FALSE(run_with_stack(std::numeric_limits<std::size_t>::max() / 2, [&] { ran = true; }));
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace velmora::host::platform
