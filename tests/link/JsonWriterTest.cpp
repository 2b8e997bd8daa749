// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "base/JsonWriter.h"

#include <gtest/gtest.h>

#include <string>

namespace orlisk {
namespace {

TEST(JsonWriterTest, EscapesWhatJsonCannotHoldAndKeepsUtf8AsItIs) {
  JsonWriter out;
  out.BeginObject();
  out.Key("t\"i\\tle");
  // The space after \x7F ends that escape; without it the compiler would read the c, a and f as
  // more hex digits.
  out.String(std::string("a\nb\tc\r\b\f\x01\x1F\x7F caf\xC3\xA9", 17));
  out.EndObject();
  // DEL (0x7F) passes through raw, since JSON requires escapes only below 0x20, the quote and the
  // backslash.
  EXPECT_EQ(out.Text(), "{\"t\\\"i\\\\tle\":\"a\\nb\\tc\\r\\b\\f\\u0001\\u001F\x7F caf\xC3\xA9\"}");
}

TEST(JsonWriterTest, ListsOneElementALineAndTakesTheTextAsItGoes) {
  JsonWriter out;
  out.BeginArray();
  out.BeginObject();
  out.Key("id");
  out.Number(-7);
  out.Key("read");
  out.Bool(true);
  out.Key("note");
  out.Null();
  out.EndObject();
  // Taken with the outer array still open: the writer must remember that an element came before,
  // so the second piece starts with the comma.
  const std::string first = out.Take();
  out.BeginArray();
  out.EndArray();
  out.EndArray();
  EXPECT_EQ(first + out.Take(), "[\n{\"id\":-7,\"read\":true,\"note\":null},\n[]\n]");
}

}  // namespace
}  // namespace orlisk
