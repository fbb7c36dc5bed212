#include "windows/sizes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string k_field(uint64_t kilobytes) { return format_k_field(kilobytes).bytes; }

constexpr uint64_t kKiB = 1024;

}  // namespace

TEST(KField, FiguresThatFitStayInK) {
  EXPECT_EQ(k_field(0), "    0K");
  EXPECT_EQ(k_field(7), "    7K");
  EXPECT_EQ(k_field(4567), " 4567K");
  EXPECT_EQ(k_field(32768), "32768K");
  EXPECT_EQ(k_field(99999), "99999K");
}

TEST(KField, LargerFiguresMoveToTheNextUnitRoundedUp) {
  struct Case {
    uint64_t kilobytes;
    const char* want;
  };
  for (const Case& c : {
           Case{100000, "   98M"},                           // 97.66 M rounds up
           Case{5 * kKiB * kKiB, " 5120M"},                  // a 5 GiB file
           Case{58213 * kKiB, "58213M"},                     // a disk with 58,213 M left
           Case{58213 * kKiB - 1, "58213M"},
           Case{99999 * kKiB + 1, "   98G"},
           Case{3 * kKiB * kKiB * kKiB, " 3072G"},            // 3 TiB
           Case{200 * kKiB * kKiB * kKiB, "  200T"},
           Case{UINT64_MAX, "16384E"},
       })
    EXPECT_EQ(k_field(c.kilobytes), c.want) << c.kilobytes << " K";
}

TEST(AllocatedSize, RoundsUpToWholeClusters) {
  EXPECT_EQ(allocated_size(0, 2048), 0u);
  EXPECT_EQ(allocated_size(1, 2048), 2048u);
  EXPECT_EQ(allocated_size(2048, 2048), 2048u);
  EXPECT_EQ(allocated_size(2049, 512), 2560u);
  EXPECT_EQ(allocated_size(5ull << 30, 4096), 5ull << 30);
  EXPECT_EQ(allocated_size((5ull << 30) + 1, 65536), (5ull << 30) + 65536);
}
