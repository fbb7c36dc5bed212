#include "platform/terminal/progress_throttle.h"

#include <gtest/gtest.h>

namespace {

// Long work offers the screen every 10 ms: the first offer shows, the next ones
// wait for the interval, and a key wait counts as a show.
TEST(ProgressThrottle, OffersWithinTheIntervalWaitAndAKeyWaitCountsAsAShow) {
  ProgressThrottle throttle;
  EXPECT_TRUE(progress_due(throttle, 1000));
  EXPECT_FALSE(progress_due(throttle, 1010));
  EXPECT_FALSE(progress_due(throttle, 1099));
  EXPECT_TRUE(progress_due(throttle, 1100));
  progress_shown(throttle, 1150);
  EXPECT_FALSE(progress_due(throttle, 1200));  // a command shorter than the interval shows no partial screen
  EXPECT_TRUE(progress_due(throttle, 1250));
}

}  // namespace
