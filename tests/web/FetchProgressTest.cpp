// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "web/FetchProgress.h"

#include <gtest/gtest.h>

#include <limits>

namespace orlisk {
namespace {

struct ProgressRow {
  const char* name;
  int32_t progress;
  int32_t progressMax;
  std::optional<std::string> text;
};

class FetchProgressTest : public testing::TestWithParam<ProgressRow> {};

TEST_P(FetchProgressTest, ShowsRoundedPercentOrNothing) {
  EXPECT_EQ(FetchProgressText(GetParam().progress, GetParam().progressMax), GetParam().text);
}

constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Rows, FetchProgressTest,
    testing::Values(ProgressRow{"one_of_eight_half_to_even_down", 1, 8, " Fetched:  12 %"},
                    ProgressRow{"three_of_eight_half_to_even_up", 3, 8, " Fetched:  38 %"},
                    ProgressRow{"past_the_maximum", 150, 100, " Fetched:  150 %"},
                    ProgressRow{"whole", 100, 100, " Fetched:  100 %"},
                    ProgressRow{"rounds_up_above_half", 2, 3, " Fetched:  67 %"},
                    ProgressRow{"zero_progress", 0, 8, std::nullopt},
                    ProgressRow{"zero_maximum", 5, 0, std::nullopt},
                    ProgressRow{"negative_progress", -1, 8, std::nullopt},
                    ProgressRow{"negative_maximum", 1, -8, std::nullopt},
                    ProgressRow{"product_overflows", Int32Max / 100 + 1, Int32Max, std::nullopt},
                    ProgressRow{"largest_product", Int32Max / 100, Int32Max, " Fetched:  1 %"},
                    ProgressRow{"percent_fits_16_bits", 32767, 100, " Fetched:  32767 %"},
                    ProgressRow{"percent_past_16_bits", 32768, 100, std::nullopt}),
    [](const testing::TestParamInfo<ProgressRow>& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace orlisk
