// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "app_base/WorkGate.h"

#include <gtest/gtest.h>

#include <stdexcept>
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

// Work that throws still opens the gate; what waited runs when it next opens.
TEST(WorkGateTest, WorkThatThrowsLeavesTheGateOpen) {
  WorkGate gate;
  std::vector<std::string> order;
  EXPECT_THROW(gate.Hold([&] {
    gate.WhenOpen([&] { order.push_back("waiting"); });
    gate.Hold([] { throw std::runtime_error("lost"); });
  }),
               std::runtime_error);
  EXPECT_FALSE(gate.Held());
  gate.WhenOpen([&] { order.push_back("next"); });
  EXPECT_EQ(order, (std::vector<std::string>{"next", "waiting"}));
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

// The program is to end during work: the work is cut short once, what waits and what arrives
// later is dropped, and the end comes alone, once the outermost work is over.
TEST(WorkGateTest, AnEndDuringWorkDropsWhatWaitsAndComesWhenTheWorkIsOver) {
  std::vector<std::string> order;
  WorkGate gate([&] { order.push_back("cut short"); });
  gate.Hold([&] {
    gate.WhenOpen([&] { order.push_back("waiting before the end"); });
    gate.Hold([&] {
      gate.EndThen([&] { order.push_back("end"); });
      gate.EndThen([&] { order.push_back("second end"); });
      order.push_back("inner work ended");
    });
    gate.WhenOpen([&] { order.push_back("arrived after the end"); });
    order.push_back("outer work ended");
  });
  EXPECT_EQ(order,
            (std::vector<std::string>{"cut short", "inner work ended", "outer work ended", "end"}));
  EXPECT_TRUE(gate.Ending());
  EXPECT_EQ(gate.Waiting(), 0u);
}

TEST(WorkGateTest, AnEndWithNothingHeldComesAtOnce) {
  std::vector<std::string> order;
  WorkGate gate([&] { order.push_back("cut short"); });
  gate.EndThen([&] { order.push_back("end"); });
  EXPECT_EQ(order, (std::vector<std::string>{"cut short", "end"}));
}

}  // namespace
}  // namespace orlisk
