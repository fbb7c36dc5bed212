#include "platform/terminal/progress_throttle.h"

#include <gtest/gtest.h>

namespace {

// A run of status lines 30 ms apart, then long work with DOS calls every 10 ms:
// the first shows at once, the quick ones wait, and the last of them goes out
// as soon as the interval has passed, without another status line.
TEST(ProgressThrottle, QuickShowsWaitAndTheLastGoesOutOnceTheIntervalPassed) {
  ProgressThrottle throttle;
  EXPECT_TRUE(progress_due(throttle, 1000));
  EXPECT_FALSE(pending_progress_due(throttle, 1010));  // nothing waits
  EXPECT_FALSE(progress_due(throttle, 1030));
  EXPECT_FALSE(progress_due(throttle, 1060));
  EXPECT_FALSE(pending_progress_due(throttle, 1090));
  EXPECT_TRUE(pending_progress_due(throttle, 1100));
  EXPECT_FALSE(pending_progress_due(throttle, 1300));  // shown: nothing waits any more
  EXPECT_TRUE(progress_due(throttle, 1300));
}

}  // namespace
