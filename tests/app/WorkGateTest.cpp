#include "app/WorkGate.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orlisk {
namespace {

TEST(WorkGateTest, RunsAtOnceWhenNothingHoldsIt) {
  WorkGate gate;
  bool ran = false;
  gate.WhenOpen([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(WorkGateTest, HoldsEventsUntilTheOutermostWorkEndsThenRunsThemInOrder) {
  WorkGate gate;
  std::vector<std::string> order;
  gate.Hold([&] {
    gate.WhenOpen([&] { order.push_back("first event"); });
    gate.Hold([&] { gate.WhenOpen([&] { order.push_back("second event"); }); });
    order.push_back("inner work ended");
    EXPECT_EQ(gate.Waiting(), 2u);
  });
  EXPECT_EQ(order, (std::vector<std::string>{"inner work ended", "first event", "second event"}));
  EXPECT_FALSE(gate.Held());
}

TEST(WorkGateTest, AnEventThatHoldsTheGateQueuesWhatArrivesBehindTheOthers) {
  WorkGate gate;
  std::vector<std::string> order;
  gate.Hold([&] {
    gate.WhenOpen([&] {
      gate.Hold([&] { gate.WhenOpen([&] { order.push_back("during the first"); }); });
      order.push_back("first");
    });
    gate.WhenOpen([&] { order.push_back("second"); });
  });
  EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "during the first"}));
  EXPECT_EQ(gate.Waiting(), 0u);
}

}  // namespace
}  // namespace orlisk
