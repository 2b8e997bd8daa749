// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The command line: what each flag sets, and the arguments that are refused.

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "sim/SimOptions.h"
#include "tests/sim/DeviceHarness.h"

namespace orlisk::sim {
namespace {

// The arguments start at the first flag; no program name goes in front.
CommandLine Parse(std::vector<std::string> args) {
  return ParseCommandLine(args);
}

// Gives the flags values that differ from one another where it can, so that a value landing in a
// neighbour's setting shows. The store is given as --store=VALUE and the others as two arguments,
// which covers both forms.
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
                                    "a,b,c,d,e,f,g,Sixteen bytes!!!",
                                    "--fill",
                                    "256"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  const SimOptions& o = *parsed.options;
  EXPECT_EQ(o.linkPath, "/tmp/avigo");
  EXPECT_EQ(o.storePath, "/tmp/s");
  EXPECT_EQ(o.conditions.password, "pw");
  EXPECT_TRUE(o.conditions.lowBattery);
  EXPECT_EQ(o.conditions.memoryLimit, 3u);
  EXPECT_EQ(o.conditions.maxIds, 9);
  // A repeated --refuse adds an entry and does not replace the last; the order given is kept.
  // put-record=2:4 means code 2 with a count of 4.
  ASSERT_EQ(o.conditions.refusals.size(), 2u);
  EXPECT_EQ(o.conditions.refusals[0].op, wire::Op::PutRecord);
  EXPECT_EQ(o.conditions.refusals[0].code, 2);
  EXPECT_EQ(o.conditions.refusals[0].count, 4u);
  EXPECT_EQ(o.conditions.refusals[1].code, -1);
  // Without a count the setting is empty and not 0, so the two can be told apart; an explicit
  // count of 0 is refused, as a row of BadArguments shows.
  EXPECT_FALSE(o.conditions.refusals[1].count.has_value());
  EXPECT_EQ(o.baud, 9600u);
  EXPECT_EQ(o.faults.seed, 77u);
  // 0.5, 0.25 and 0.125 are exact in binary, so comparing them with plain equality is sound.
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
  // The eighth and last name is 16 bytes long, the most that is accepted; BadArguments tries 17.
  EXPECT_EQ((*o.categories)[7], "Sixteen bytes!!!");
  EXPECT_EQ(o.fill, 256u);
}

// --show works on a store alone, so no --link is needed here.
TEST(Options, ShowTakesARecordIdAndRaw) {
  const CommandLine parsed = Parse({"--store", "s", "--show", "12", "--raw"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->show, 12);
  EXPECT_TRUE(parsed.options->raw);
}

TEST(Options, TerminalTextBecomesOrganizerBytes) {
  const CommandLine parsed = Parse(
      {"--link", "x", "--password", "caf\xC3\xA9\xE2\x82\xAC", "--categories", "\xC3\xA9,,,,,,,"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  // The terminal's UTF-8 becomes one byte for each character: C3 A9 turns into E9 and the three
  // bytes E2 82 AC into 80, so the eight bytes typed end up as five.
  EXPECT_EQ(parsed.options->conditions.password, "caf\xE9\x80");
  EXPECT_EQ((*parsed.options->categories)[0], "\xE9");
  // Seven commas make eight names, and a name may be empty.
  EXPECT_EQ((*parsed.options->categories)[1], "");
}

TEST(Options, TinyProbabilityIsZeroNotAnError) {
  // 1e-400 is smaller than any positive double and counts as 0. Its opposite, 1e400, is too large
  // and must be refused, so a parser cannot treat every out-of-range number alike.
  const CommandLine parsed = Parse({"--link", "x", "--flip-rate", "1e-400", "--drop-rate", "0"});
  ASSERT_TRUE(parsed.options) << parsed.error;
  EXPECT_EQ(parsed.options->faults.flipRate, 0.0);
}

// Collapses every run of blanks and line breaks to one blank.
std::string Flattened(std::string_view text) {
  std::string out;
  for (char c : text) {
    const bool blank = c == ' ' || c == '\n';
    if (!blank) {
      // Blanks at the start are dropped, because out is still empty then, but one may remain at
      // the end. "  a\n   b " becomes "a b ".
      out += c;
    } else if (!out.empty() && out.back() != ' ') {
      out += ' ';
    }
  }
  return out;
}

// A name --x with value N gives "--x N", and without a value just "--x". The help test and the
// comparison with the documentation share this form, so it must match how both write a flag.
std::string Head(const Flag& flag) {
  return std::string(flag.name) + (flag.value.empty() ? "" : " " + std::string(flag.value));
}

TEST(Options, HelpWinsAndListsEveryFlagWithItsMeaning) {
  // Help is accepted next to other flags, and -h on its own needs no link.
  EXPECT_TRUE(Parse({"--link", "x", "--help"}).help);
  EXPECT_TRUE(Parse({"-h"}).help);
  const std::string usage = Flattened(UsageText());
  for (const Flag& flag : Flags()) {
    // The blanks around the flag keep it from matching inside a longer one. The meaning is
    // compared as stored, so it must itself hold no line breaks or double blanks.
    EXPECT_NE(usage.find(" " + Head(flag) + " " + std::string(flag.meaning)), std::string::npos)
        << Head(flag);
  }
}

// The rows of the Flags table in docs/simulator.md: flag and value, and the meaning, with
// the table's markup taken off.
std::map<std::string, std::string> DocumentedFlags() {
  // A file that cannot be opened gives an empty map, which the calling test reports before
  // comparing anything.
  std::ifstream doc(ORLISK_SIM_DOC);
  std::map<std::string, std::string> rows;
  std::string line;
  bool inFlags = false;
  while (std::getline(doc, line)) {
    if (line.starts_with("## ")) {
      // Any other second-level heading ends the table's section. A "### " heading does not, as its
      // third character is not a blank.
      inFlags = line == "## Flags";
      continue;
    }
    // Skips prose, the table's title row and its ruler, since none of these start with a flag in
    // code marks.
    if (!inFlags || !line.starts_with("| `--")) {
      continue;
    }
    std::string plain;
    for (std::size_t k = 0; k < line.size(); ++k) {
      // Cell borders become tabs while an escaped bar becomes a plain bar, so a value such as
      // in|out cannot be taken for the end of its cell.
      if (line[k] == '\\' && k + 1 < line.size() && line[k + 1] == '|') {
        plain += '|';  // an escaped bar inside a cell
        ++k;
      } else if (line[k] == '|') {
        plain += '\t';
      } else if (line[k] != '`') {
        plain += line[k];
      }
    }
    // The first cell lies between the first two tabs and the second between the next two; further
    // cells are ignored.
    const std::size_t first = plain.find('\t');
    const std::size_t second = plain.find('\t', first + 1);
    const std::size_t third = plain.find('\t', second + 1);
    // A cell of blanks only comes out empty: the first erase removes everything and the second
    // finds nothing left.
    auto trimmed = [](std::string cell) {
      cell.erase(0, cell.find_first_not_of(' '));
      cell.erase(cell.find_last_not_of(' ') + 1);
      return cell;
    };
    rows[trimmed(plain.substr(first + 1, second - first - 1))] =
        trimmed(plain.substr(second + 1, third - second - 1));
  }
  return rows;
}

TEST(Options, FlagTableIsTheDocumentedOne) {
  const std::map<std::string, std::string> documented = DocumentedFlags();
  ASSERT_FALSE(documented.empty()) << "no Flags table in " << ORLISK_SIM_DOC;
  std::map<std::string, std::string> table;
  for (const Flag& flag : Flags()) {
    table[Head(flag)] = std::string(flag.meaning);
  }
  // Comparing whole maps catches a flag lacking on either side as well as a changed meaning. The
  // order of the rows is not compared.
  EXPECT_EQ(table, documented);
}

// The man page as the build wrote it: every flag of the table is an entry under OPTIONS, with
// its value, in the table's order, and nothing else is.
TEST(Options, ManPageListsEveryFlag) {
  std::ifstream page(ORLISK_SIM_MAN_PAGE);
  ASSERT_TRUE(page) << ORLISK_SIM_MAN_PAGE;
  std::vector<std::string> entries;
  std::string line;
  std::string before;
  bool inOptions = false;
  while (std::getline(page, line)) {
    // Every section heading sets the state anew, so entries are taken only between the OPTIONS
    // heading and the next one.
    if (line.starts_with(".SH ")) {
      inOptions = line == ".SH OPTIONS";
    } else if (inOptions && before == ".TP") {
      entries.push_back(line);
    }
    // Updated for every line, headings included; otherwise an old .TP could make a later line look
    // like an entry.
    before = line;
  }
  std::vector<std::string> flags;
  for (const Flag& flag : Flags()) {
    std::string name;
    for (const char c : flag.name) {
      // A hyphen in a flag is written \- in the page source, so it prints as a real minus that can
      // be copied into a shell.
      name += c == '-' ? std::string("\\-") : std::string(1, c);
    }
    // Builds the exact source line: the name in bold, then the value, if there is one, in italics.
    // A flag --x with value N is expected as \fB\-\-x\fR \fIN\fR.
    flags.push_back("\\fB" + name + "\\fR" +
                    (flag.value.empty() ? "" : " \\fI" + std::string(flag.value) + "\\fR"));
  }
  EXPECT_EQ(entries, flags);
}

// A command line that must be refused, with a piece of the message. Only the piece is compared, so
// the rest of the wording can change freely.
struct BadRow {
  const char* name;
  std::vector<std::string> args;
  const char* says;
};
// Makes GoogleTest show the row's name where it describes the parameter.
void PrintTo(const BadRow& row, std::ostream* out) {
  *out << row.name;
}

class BadArguments : public testing::TestWithParam<BadRow> {};

TEST_P(BadArguments, AreRefusedInWords) {
  const CommandLine parsed = Parse(GetParam().args);
  // A refusal leaves no options at all, so a caller cannot go on with a half-read command line.
  EXPECT_FALSE(parsed.options.has_value());
  EXPECT_NE(parsed.error.find(GetParam().says), std::string::npos) << parsed.error;
}

// Limits are tried one step past the edge where there is one: 9 bytes of password against 8, 17 of
// a category name against 16, a fill of 16385 against 16384. A new flag with a range belongs here
// with such a row, and with its accepted values in the tests above.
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
        BadRow{"show without store", {"--show", "3"}, "--show needs --store"},
        BadRow{"show with device flags",
               {"--store", "s", "--show", "3", "--baud", "9600"},
               "--show takes only --store"},
        BadRow{"show of no number", {"--store", "s", "--show", "three"}, "needs a record ID"},
        BadRow{"raw without show", {"--store", "s", "--raw"}, "--raw goes with --show"},
        BadRow{"list and show", {"--store", "s", "--list", "--show", "1"}, "go alone"},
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
        BadRow{"fill beyond the ID table", {"--link", "x", "--fill", "16385"}, "from 0 to 16384"},
        BadRow{"baud of zero", {"--link", "x", "--baud", "0"}, "line rate"},
        BadRow{"baud beyond 32 bits",
               {"--link", "x", "--baud", "99999999999"},
               "from 10 to 4294967295"},
        BadRow{"refusal code beyond 32 bits",
               {"--link", "x", "--refuse", "put-record=99999999999"},
               "with a CODE from -2147483648 to 2147483647"},
        BadRow{"refusal of unknown op names the ops",
               {"--link", "x", "--refuse", "fly=2"},
               "with OP one of begin, end, put-command"},
        BadRow{"refusal count not a number",
               {"--link", "x", "--refuse", "end=1:x"},
               "with a COUNT of at least 1"},
        BadRow{"probability beyond any double",
               {"--link", "x", "--flip-rate", "1e400"},
               "probability"},
        BadRow{"help with a value", {"--help=foo"}, "--help takes no value"},
        BadRow{"empty store name", {"--link", "x", "--store", ""}, "--store needs a file name: ''"},
        BadRow{"store naming a folder",
               {"--link", "x", "--store", "nodir/"},
               "--store needs a file name, not a folder"},
        BadRow{"empty link path", {"--link="}, "--link needs a path"},
        BadRow{"delay range reversed",
               {"--link", "x", "--delay-ms", "9:3", "--delay-rate", "0.1"},
               "MIN <= MAX"},
        BadRow{"delay without rate", {"--link", "x", "--delay-ms", "1:3"}, "go together"},
        BadRow{"lose answer zero", {"--link", "x", "--lose-final-answer", "0"}, "from 1"},
        BadRow{"flag that takes no value", {"--link", "x", "--low-battery=yes"}, "no value"}),
    [](const auto& row) { return TestName(row.param.name); });

TEST(BadArguments, WrongPasswordIsNotEchoed) {
  const CommandLine parsed = Parse({"--link", "x", "--password", "toolongsecret"});
  // Other refusals quote the bad argument back, as in unknown argument '--colour'. A password over
  // the limit of 8 must be refused without that, since error output is often kept in logs.
  EXPECT_EQ(parsed.error.find("toolongsecret"), std::string::npos) << parsed.error;
}

}  // namespace
}  // namespace orlisk::sim
