// The command line: what each flag sets, and the arguments that are refused.

#include <gtest/gtest.h>

#include "DeviceHarness.h"
#include "SimOptions.h"

namespace orlisk::sim {
namespace {

CommandLine Parse(std::vector<std::string> args) {
  return ParseCommandLine(args);
}

TEST(Options, EveryFlagLandsInItsSetting) {
  const CommandLine parsed = Parse({"--link",
                                    "/tmp/avigo",
                                    "--store=/tmp/s",
                                    "--password",
                                    "pw",
                                    "--low-battery",
                                    "--memory-limit",
                                    "3",
                                    "--max-ids",
                                    "9",
                                    "--refuse",
                                    "put-record=2:4",
                                    "--refuse",
                                    "get-tags=-1",
                                    "--baud",
                                    "9600",
                                    "--seed",
                                    "77",
                                    "--flip-rate",
                                    "0.5",
                                    "--flip-dir",
                                    "out",
                                    "--drop-rate",
                                    "0.25",
                                    "--drop-byte-rate",
                                    "0.125",
                                    "--drop-byte-dir",
                                    "in",
                                    "--delay-ms",
                                    "5:50",
                                    "--delay-rate",
                                    "1",
                                    "--lose-final-answer",
                                    "4",
                                    "--disconnect-after",
                                    "10",
                                    "--categories",
                                    "a,b,c,d,e,f,g,Sixteen bytes!!!"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const SimOptions& o = *parsed.options;
  EXPECT_EQ(o.linkPath, "/tmp/avigo");
  EXPECT_EQ(o.storePath, "/tmp/s");
  EXPECT_EQ(o.conditions.password, "pw");
  EXPECT_TRUE(o.conditions.lowBattery);
  EXPECT_EQ(o.conditions.memoryLimit, 3u);
  EXPECT_EQ(o.conditions.maxIds, 9);
  ASSERT_EQ(o.conditions.refusals.size(), 2u);
  EXPECT_EQ(o.conditions.refusals[0].op, wire::Op::PutRecord);
  EXPECT_EQ(o.conditions.refusals[0].code, 2);
  EXPECT_EQ(o.conditions.refusals[0].count, 4u);
  EXPECT_EQ(o.conditions.refusals[1].code, -1);
  EXPECT_FALSE(o.conditions.refusals[1].count.has_value());
  EXPECT_EQ(o.baud, 9600u);
  EXPECT_EQ(o.faults.seed, 77u);
  EXPECT_EQ(o.faults.flipRate, 0.5);
  EXPECT_EQ(o.faults.flipDirection, Direction::Out);
  EXPECT_EQ(o.faults.dropFrameRate, 0.25);
  EXPECT_EQ(o.faults.dropByteRate, 0.125);
  EXPECT_EQ(o.faults.dropByteDirection, Direction::In);
  EXPECT_EQ(o.faults.delayMinMs, 5u);
  EXPECT_EQ(o.faults.delayMaxMs, 50u);
  EXPECT_EQ(o.faults.delayRate, 1.0);
  EXPECT_EQ(o.faults.loseFinalAnswer, 4u);
  EXPECT_EQ(o.faults.disconnectAfter, 10u);
  ASSERT_TRUE(o.categories);
  EXPECT_EQ((*o.categories)[7], "Sixteen bytes!!!");
}

TEST(Options, TerminalTextBecomesOrganizerBytes) {
  const CommandLine parsed = Parse(
      {"--link", "x", "--password", "caf\xC3\xA9\xE2\x82\xAC", "--categories", "\xC3\xA9,,,,,,,"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->conditions.password, "caf\xE9\x80");
  EXPECT_EQ((*parsed.options->categories)[0], "\xE9");
  EXPECT_EQ((*parsed.options->categories)[1], "");
}

TEST(Options, HelpWinsAndListsEveryFlag) {
  EXPECT_TRUE(Parse({"--link", "x", "--help"}).help);
  const std::string usage = UsageText();
  for (const char* flag : {"--link",
                           "--store",
                           "--list",
                           "--categories",
                           "--baud",
                           "--password",
                           "--low-battery",
                           "--memory-limit",
                           "--max-ids",
                           "--refuse",
                           "--seed",
                           "--flip-rate",
                           "--flip-dir",
                           "--drop-byte-rate",
                           "--drop-byte-dir",
                           "--drop-rate",
                           "--delay-ms",
                           "--delay-rate",
                           "--lose-final-answer",
                           "--disconnect-after",
                           "--help"}) {
    EXPECT_NE(usage.find(flag), std::string::npos) << flag;
  }
}

struct BadRow {
  const char* name;
  std::vector<std::string> args;
  const char* says;
};
void PrintTo(const BadRow& row, std::ostream* out) {
  *out << row.name;
}

class BadArguments : public testing::TestWithParam<BadRow> {};

TEST_P(BadArguments, AreRefusedInWords) {
  const CommandLine parsed = Parse(GetParam().args);
  EXPECT_FALSE(parsed.options.has_value());
  EXPECT_NE(parsed.error.find(GetParam().says), std::string::npos) << parsed.error;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, BadArguments,
    testing::Values(
        BadRow{"nothing at all", {}, "--link PATH is needed"},
        BadRow{"unknown flag", {"--link", "x", "--colour"}, "unknown argument '--colour'"},
        BadRow{"value missing", {"--link"}, "--link needs a value"},
        BadRow{"list without store", {"--list"}, "--list needs --store"},
        BadRow{"list with device flags",
               {"--store", "s", "--list", "--low-battery"},
               "--list takes only --store"},
        BadRow{"password of nine", {"--link", "x", "--password", "123456789"}, "at most 8"},
        BadRow{"seven categories", {"--link", "x", "--categories", "a,b,c,d,e,f,g"}, "eight"},
        BadRow{"category of 17 bytes",
               {"--link", "x", "--categories", "a,b,c,d,e,f,g,seventeen bytes!!"},
               "16 bytes"},
        BadRow{"rate above one", {"--link", "x", "--flip-rate", "1.5"}, "probability"},
        BadRow{"rate not a number", {"--link", "x", "--drop-rate", "often"}, "probability"},
        BadRow{"unknown direction", {"--link", "x", "--flip-dir", "sideways"}, "in, out or both"},
        BadRow{"refusal of unknown op", {"--link", "x", "--refuse", "fly=2"}, "OP=CODE"},
        BadRow{"refusal count zero", {"--link", "x", "--refuse", "put-tags=2:0"}, "COUNT"},
        BadRow{"refusal without code", {"--link", "x", "--refuse", "put-tags="}, "OP=CODE"},
        BadRow{"negative memory limit", {"--link", "x", "--memory-limit", "-1"}, "number"},
        BadRow{"baud of zero", {"--link", "x", "--baud", "0"}, "line rate"},
        BadRow{"delay range reversed",
               {"--link", "x", "--delay-ms", "9:3", "--delay-rate", "0.1"},
               "MIN <= MAX"},
        BadRow{"delay without rate", {"--link", "x", "--delay-ms", "1:3"}, "go together"},
        BadRow{"lose answer zero", {"--link", "x", "--lose-final-answer", "0"}, "from 1"},
        BadRow{"flag that takes no value", {"--link", "x", "--low-battery=yes"}, "no value"}),
    [](const auto& info) { return TestName(info.param.name); });

TEST(BadArguments, WrongPasswordIsNotEchoed) {
  const CommandLine parsed = Parse({"--link", "x", "--password", "toolongsecret"});
  EXPECT_EQ(parsed.error.find("toolongsecret"), std::string::npos) << parsed.error;
}

}  // namespace
}  // namespace orlisk::sim
