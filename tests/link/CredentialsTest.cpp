// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "link/Credentials.h"

#include <gtest/gtest.h>

#include <string>

namespace orlisk {
namespace {

TEST(CredentialsTest, TakingAPasswordLeavesNoCopyWhereItCameFrom) {
  Credentials credentials;
  std::string typed = "k3y9\xE9";
  const char* buffer = typed.data();
  credentials.Take(typed);
  EXPECT_EQ(credentials.Password(), "k3y9\xE9");
  EXPECT_TRUE(typed.empty());
  // Short texts live inside the string itself: the bytes there are overwritten, not only cut.
  EXPECT_EQ(std::string(buffer, 5), std::string(5, '\0'));
}

TEST(CredentialsTest, ANewPasswordReplacesTheOldAndClearForgetsIt) {
  Credentials credentials;
  std::string first = "first";
  credentials.Take(first);
  std::string second = "2nd";
  credentials.Take(second);
  EXPECT_EQ(credentials.Password(), "2nd");
  EXPECT_FALSE(credentials.Empty());
  credentials.Clear();
  EXPECT_TRUE(credentials.Empty());
  EXPECT_EQ(credentials.Password(), "");
}

}  // namespace
}  // namespace orlisk
