// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sim/SimOptions.h"

#include <charconv>
#include <cstdlib>
#include <limits>
#include <map>
#include <vector>

#include "sim/TerminalText.h"

namespace orlisk::sim {

// Turns the arguments of organizer-sim into options and writes its help text. One table holds each
// flag's name, value form, heading, meaning and the function that takes its value;
// ParseCommandLine looks flags up there, while UsageText and Flags present the same rows. Each
// take function writes into the FlagParsing of the current parse and returns a Status, in front of
// which the parser puts the flag's name. Checks across several flags wait until the arguments are
// read, and options are handed out only when no error was found.
struct FlagParsing {
  SimOptions options;
  bool help = false;
  bool version = false;
  // Whether the two delay flags were typed, kept apart from their values: a --delay-rate of 0
  // still counts as given when the pair is checked.
  bool delayGiven = false;
  bool delayRateGiven = false;
};

namespace {

using wire::Op;

// Built on the first call and shared afterwards, so iterators from separate calls belong to the
// same map and can be compared, as TakeRefusal does.
const std::map<std::string, Op>& OpNames() {
  static const std::map<std::string, Op> names = {
      {"begin", Op::Begin},
      {"end", Op::End},
      {"put-command", Op::PutCommand},
      {"get-sys-info", Op::GetSysInfo},
      {"put-record", Op::PutRecord},
      {"get-record", Op::GetRecord},
      {"get-tags", Op::GetTags},
      {"put-tags", Op::PutTags},
  };
  return names;
}

// The OP names for messages, in the order of the ops.
std::string OpList() {
  std::vector<std::pair<Op, std::string>> byOp;
  for (const auto& [name, op] : OpNames()) {
    byOp.emplace_back(op, name);
  }
  // The map runs alphabetically by name; sorting the pairs puts them in the order of the Op values
  // instead.
  std::sort(byOp.begin(), byOp.end());
  std::string list;
  for (std::size_t k = 0; k < byOp.size(); ++k) {
    // The first name gets no separator, the last gets \" or \" and the others a comma: three names
    // would read \"a, b or c\".
    list += (k == 0 ? "" : k + 1 == byOp.size() ? " or " : ", ") + byOp[k].second;
  }
  return list;
}

// Takes the whole text as a decimal number or nothing. from_chars skips no blanks and accepts no
// plus sign, and a minus only for a signed T; \"12x\" stops before the end and is refused, and so
// is a number that does not fit T.
template <typename T>
std::optional<T> Integer(std::string_view text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

// A probability from 0 to 1, both ends included. The end of the number is checked before the error
// code, because from_chars also reports where an out-of-range number ends; \"1e-400x\" is
// therefore refused before strtod sees it.
std::optional<double> Rate(const std::string& text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  if (ec == std::errc::result_out_of_range) {
    // Too small to hold (1e-400) is as good as 0; too large gives infinity, refused below.
    value = std::strtod(text.c_str(), nullptr);
  } else if (ec != std::errc()) {
    return std::nullopt;
  }
  // Written as a negation so that \"nan\", which from_chars accepts, fails too: no comparison with
  // it is true.
  if (!(value >= 0) || value > 1) {
    return std::nullopt;
  }
  return value;
}

std::optional<Direction> DirectionOf(std::string_view text) {
  if (text == "in") {
    return Direction::In;
  }
  if (text == "out") {
    return Direction::Out;
  }
  if (text == "both") {
    return Direction::Both;
  }
  return std::nullopt;
}

// Takes an OP=CODE[:COUNT] text; the reason names the part that is wrong.
Status TakeRefusal(std::string_view text, std::vector<Refusal>& refusals) {
  // Without an equals sign substr takes the whole text and the lookup may even succeed, so the
  // test below needs both conditions. For \"get-record=5:2\" the op is get-record, rest is
  // \"5:2\", the code 5 and the count 2.
  const std::size_t equals = text.find('=');
  const auto op = OpNames().find(std::string(text.substr(0, equals)));
  if (equals == std::string_view::npos || op == OpNames().end()) {
    return Failure{ErrorKind::Usage, "needs OP=CODE[:COUNT] with OP one of " + OpList()};
  }
  const std::string_view rest = text.substr(equals + 1);
  const std::size_t colon = rest.find(':');
  const auto code = Integer<int32_t>(rest.substr(0, colon));
  if (!code) {
    return Failure{ErrorKind::Usage,
                   "needs OP=CODE[:COUNT] with a CODE from -2147483648 to 2147483647"};
  }
  // An empty count means every request of the op. A colon with nothing after it is refused,
  // because Integer finds no number there.
  Refusal refusal{op->second, *code, std::nullopt};
  if (colon != std::string_view::npos) {
    const auto count = Integer<uint64_t>(rest.substr(colon + 1));
    if (!count || *count == 0) {
      return Failure{ErrorKind::Usage, "needs OP=CODE[:COUNT] with a COUNT of at least 1"};
    }
    refusal.count = *count;
  }
  // Reached only when all parts are good, so a refused text adds nothing. Repeated --refuse flags
  // pile up here in the order they were typed.
  refusals.push_back(refusal);
  return {};
}

// Exactly eight pieces, thus seven commas, or nothing. Empty pieces count, so seven commas alone
// give eight empty names.
std::optional<std::array<std::string, CategoryCount>> CategoriesOf(std::string_view text) {
  std::vector<std::string> pieces;
  // Each pass moves past one comma, so this ends within the text's length.
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
    // For the last piece comma is npos and the length becomes huge; substr cuts it to what is
    // left.
    pieces.push_back(FromTerminal(text.substr(start, comma - start)));
    if (comma == std::string_view::npos) {
      break;
    }
    start = comma + 1;
  }
  std::array<std::string, CategoryCount> names;
  if (pieces.size() != CategoryCount) {
    return std::nullopt;
  }
  for (std::size_t k = 0; k < CategoryCount; ++k) {
    // Measured on what FromTerminal returned, since the limit is on the bytes that are kept, not
    // on those typed.
    if (pieces[k].size() > CategoryNameCapacity) {
      return std::nullopt;
    }
    names[k] = std::move(pieces[k]);
  }
  return names;
}

// Writes 0 into the option when p is empty. That value goes nowhere, because the failure returned
// with it ends the parse without options.
Status Probability(std::optional<double> p, double& into) {
  into = p.value_or(0);
  return p ? Status() : Failure{ErrorKind::Usage, "needs a probability from 0 to 1"};
}

Status Way(std::optional<Direction> d, Direction& into) {
  into = d.value_or(Direction::Both);
  return d ? Status() : Failure{ErrorKind::Usage, "needs in, out or both"};
}

// From 1 up; what names the thing counted, for the message.
Status Ordinal(const std::string& v, std::optional<uint64_t>& into, const char* what) {
  // Counting starts at 1, so 0 is refused, and into keeps its old value on failure.
  const auto n = Integer<uint64_t>(v);
  if (!n || *n == 0) {
    return Failure{ErrorKind::Usage, std::string("needs a ") + what + " from 1"};
  }
  into = n;
  return {};
}

// The headings. UsageText starts a new one whenever the group differs from the row before, so rows
// of one group must stand together in the table or their heading is printed twice.
constexpr std::string_view LineAndStore = "Line and store";
constexpr std::string_view Conditions = "Organizer conditions (each response code can be produced)";
constexpr std::string_view Faults =
    "Faults (the same --seed gives the same faults for the same traffic)";

// An empty value form marks a flag that takes no value. The reasons start with a verb, because the
// parser puts the flag in front: \"--show needs a record ID: 'x'\". Limits written out in meanings
// and reasons, such as 16384, are plain text and have to be changed together with the constants
// they describe.
const Flag FlagTable[] = {
    {"--link", "PATH", LineAndStore,
     "link the pseudo-terminal's slave side at PATH (needed unless --list); a stale symlink "
     "there is replaced",
     [](FlagParsing& p, const std::string& v) -> Status {
       p.options.linkPath = v;
       return v.empty() ? Status(Failure{ErrorKind::Usage, "needs a path"}) : Status();
     }},
    {"--store", "FILE", LineAndStore,
     "keep the store in FILE; without it everything lives in memory and is lost at exit",
     [](FlagParsing& p, const std::string& v) -> Status {
       p.options.storePath = v;
       if (v.empty()) {
         return Failure{ErrorKind::Usage, "needs a file name"};
       }
       return v.ends_with('/')
                  ? Status(Failure{ErrorKind::Usage, "needs a file name, not a folder"})
                  : Status();
     }},
    {"--list", "", LineAndStore,
     "print the store, one memo a line (ID, category, title, body length), and exit (only with "
     "--store)",
     [](FlagParsing& p, const std::string&) -> Status {
       p.options.list = true;
       return {};
     }},
    {"--show", "ID", LineAndStore,
     "print memo ID (category, title, body length, then the body, line ends as stored) as "
     "UTF-8, and exit (only with --store)",
     [](FlagParsing& p, const std::string& v) -> Status {
       // Any 32-bit number passes, 0 and negative ones included; whether --show was given is told
       // by the optional having a value, not by the ID.
       p.options.show = Integer<int32_t>(v);
       return p.options.show ? Status() : Failure{ErrorKind::Usage, "needs a record ID"};
     }},
    {"--raw", "", LineAndStore,
     "with --show: the category name, title and body as the stored Windows-1252 bytes",
     [](FlagParsing& p, const std::string&) -> Status {
       p.options.raw = true;
       return {};
     }},
    {"--categories", "A,B,C,D,E,F,G,H", LineAndStore,
     "the eight category names, at most 16 bytes each; written into the store",
     [](FlagParsing& p, const std::string& v) -> Status {
       p.options.categories = CategoriesOf(v);
       return p.options.categories
                  ? Status()
                  : Failure{ErrorKind::Usage,
                            "needs eight comma-separated names of at most 16 bytes each"};
     }},
    {"--fill", "N", LineAndStore,
     "fill the store up to N memos (at most 16384) with full ones (256-byte title, 3584-byte "
     "body) before the line opens; written into the store",
     [](FlagParsing& p, const std::string& v) -> Status {
       // An unsigned type, so \"-1\" fails as a number and only the upper limit needs a test.
       const auto n = Integer<std::size_t>(v);
       if (!n || *n > RecordCapacity) {
         return Failure{ErrorKind::Usage, "needs a number of memos from 0 to 16384"};
       }
       p.options.fill = *n;
       return {};
     }},
    {"--baud", "N", LineAndStore,
     "throttle both directions to N/10 bytes per second (8N1); default no throttle",
     [](FlagParsing& p, const std::string& v) -> Status {
       // Ten line bits carry one byte, so 9600 gives 960 bytes per second and 10, the lowest rate
       // taken, gives 1. The upper limit keeps the cast to 32 bits exact.
       const auto baud = Integer<uint64_t>(v);
       if (!baud || *baud < 10 || *baud > std::numeric_limits<uint32_t>::max()) {
         return Failure{ErrorKind::Usage, "needs a line rate from 10 to 4294967295"};
       }
       p.options.baud = static_cast<uint32_t>(*baud);
       return {};
     }},
    {"--password", "TEXT", Conditions,
     "locked (code 0) until PutCommand brings exactly TEXT (at most 8 bytes)",
     [](FlagParsing& p, const std::string& v) -> Status {
       std::string password = FromTerminal(v);
       if (password.size() > PasswordCapacity) {
         return Failure{ErrorKind::Usage, "takes at most 8 characters"};
       }
       // An empty TEXT is accepted and stored as an empty string, which is a configured password
       // and not the same as none.
       p.options.conditions.password = std::move(password);
       return {};
     }},
    {"--low-battery", "", Conditions, "refuse every write (GetSysInfo, PutRecord, PutTags) with 7",
     [](FlagParsing& p, const std::string&) -> Status {
       p.options.conditions.lowBattery = true;
       return {};
     }},
    {"--memory-limit", "N", Conditions,
     "hold at most N memos; a PutRecord of a new memo beyond that gets 2",
     [](FlagParsing& p, const std::string& v) -> Status {
       const auto n = Integer<std::size_t>(v);
       p.options.conditions.memoryLimit = n;
       return n ? Status() : Failure{ErrorKind::Usage, "needs a number of memos"};
     }},
    {"--max-ids", "N", Conditions,
     "grant at most N record IDs in the store's whole life; a GetSysInfo after that gets 4",
     [](FlagParsing& p, const std::string& v) -> Status {
       // Signed, unlike the memo counts, so a negative number parses and has to be refused by its
       // own test. 0 is allowed.
       const auto n = Integer<int64_t>(v);
       if (!n || *n < 0) {
         return Failure{ErrorKind::Usage, "needs a number of record IDs"};
       }
       p.options.conditions.maxIds = n;
       return {};
     }},
    {"--refuse", "OP=CODE[:COUNT]", Conditions,
     "answer the next COUNT (default: all) requests of OP with CODE; repeatable",
     [](FlagParsing& p, const std::string& v) -> Status {
       return TakeRefusal(v, p.options.conditions.refusals);
     }},
    {"--seed", "N", Faults, "seed of the fault schedule (default 1)",
     [](FlagParsing& p, const std::string& v) -> Status {
       const auto seed = Integer<uint64_t>(v);
       p.options.faults.seed = seed.value_or(0);
       return seed ? Status()
                   : Failure{ErrorKind::Usage,
                             "needs a whole number from 0 to 18446744073709551615"};
     }},
    {"--flip-rate", "P", Faults, "flip one random bit of a byte with probability P",
     [](FlagParsing& p, const std::string& v) -> Status {
       return Probability(Rate(v), p.options.faults.flipRate);
     }},
    {"--flip-dir", "in|out|both", Faults, "the direction --flip-rate acts on (default both)",
     [](FlagParsing& p, const std::string& v) -> Status {
       return Way(DirectionOf(v), p.options.faults.flipDirection);
     }},
    {"--drop-byte-rate", "P", Faults, "lose a byte with probability P",
     [](FlagParsing& p, const std::string& v) -> Status {
       return Probability(Rate(v), p.options.faults.dropByteRate);
     }},
    {"--drop-byte-dir", "in|out|both", Faults,
     "the direction --drop-byte-rate acts on (default both)",
     [](FlagParsing& p, const std::string& v) -> Status {
       return Way(DirectionOf(v), p.options.faults.dropByteDirection);
     }},
    {"--drop-rate", "P", Faults, "lose a whole outgoing frame with probability P",
     [](FlagParsing& p, const std::string& v) -> Status {
       return Probability(Rate(v), p.options.faults.dropFrameRate);
     }},
    {"--delay-ms", "MIN:MAX", Faults,
     "hold an outgoing byte back MIN to MAX ms (at most 60000) ...",
     [](FlagParsing& p, const std::string& v) -> Status {
       const std::size_t colon = v.find(':');
       // Without a colon this reads the whole text as MIN, and the missing MAX then refuses it.
       const auto low = Integer<uint32_t>(std::string_view(v).substr(0, colon));
       const auto high = colon == std::string::npos
                             ? std::nullopt
                             : Integer<uint32_t>(std::string_view(v).substr(colon + 1));
       // As MIN may not exceed MAX, testing MAX against 60000 bounds both. \"20:80\" passes,
       // \"80:20\" does not, and \"50:50\" is a fixed delay.
       if (!low || !high || *low > *high || *high > 60000) {
         return Failure{ErrorKind::Usage, "needs MIN:MAX milliseconds, MIN <= MAX <= 60000"};
       }
       p.options.faults.delayMinMs = *low;
       p.options.faults.delayMaxMs = *high;
       p.delayGiven = true;
       return {};
     }},
    {"--delay-rate", "P", Faults, "... with probability P; the two go together",
     [](FlagParsing& p, const std::string& v) -> Status {
       p.delayRateGiven = true;
       return Probability(Rate(v), p.options.faults.delayRate);
     }},
    {"--lose-final-answer", "N", Faults, "execute the Nth request but lose its answer",
     [](FlagParsing& p, const std::string& v) -> Status {
       return Ordinal(v, p.options.faults.loseFinalAnswer, "request number");
     }},
    {"--disconnect-after", "N", Faults, "after N good frames, go silent until restarted",
     [](FlagParsing& p, const std::string& v) -> Status {
       return Ordinal(v, p.options.faults.disconnectAfter, "number of frames");
     }},
    {"--help", "", "", "list the flags",
     [](FlagParsing& p, const std::string&) -> Status {
       p.help = true;
       return {};
     }},
    {"--version", "", "", "print the version and exit",
     [](FlagParsing& p, const std::string&) -> Status {
       p.version = true;
       return {};
     }},
};

// The name must match in full; abbreviations are not looked for. The pointer leads into the static
// table, so it stays valid, and nullptr means there is no such flag.
const Flag* FindFlag(std::string_view name) {
  for (const Flag& flag : FlagTable) {
    if (flag.name == name) {
      return &flag;
    }
  }
  return nullptr;
}

// Appends text to out, broken at blanks into lines of at most width columns, each but the
// first indented by indent. A word longer than a line stays whole.
void Wrap(std::string& out, std::string_view text, std::size_t column, std::size_t indent,
          std::size_t width) {
  // Each pass takes one word, so the loop ends within the text's length.
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find(' ', start);
    if (end == std::string_view::npos) {
      end = text.size();
    }
    const std::string_view word = text.substr(start, end - start);
    // A column beyond indent means the line already holds a word, which needs a blank before the
    // next. With a width of 92 and column 85, a word of 6 ends at 92 and fits, while one of 7
    // moves to a new line. At the indent neither branch runs, so an overlong word is written where
    // it stands instead of breaking again.
    if (column > indent && column + 1 + word.size() > width) {
      out += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (column > indent) {
      out += ' ';
      ++column;
    }
    out += word;
    column += word.size();
    start = end + 1;
  }
  out += '\n';
}

}  // namespace

// The generator of the man page reads the rows through this view, in the table's order, which is
// also the order of the help text.
std::span<const Flag> Flags() {
  return FlagTable;
}

std::string RefusableOps() {
  return OpList();
}

std::string UsageText() {
  constexpr std::size_t MeaningColumn = 27;
  constexpr std::size_t Width = 92;
  std::string out = R"(usage: organizer-sim --link PATH [--store FILE] [options]
       organizer-sim --store FILE --list
       organizer-sim --store FILE --show ID [--raw]
       organizer-sim --help | --version

Behaves as the organizer on the far end of a serial line: opens a pseudo-terminal, links its
slave side at PATH and answers the program's requests there until SIGINT, SIGTERM or SIGHUP.
)";
  // A value no row uses as its group, so the first row always opens its heading.
  std::string_view group = "-";
  for (const Flag& flag : FlagTable) {
    if (flag.group != group) {
      group = flag.group;
      out += "\n";
      if (!group.empty()) {
        out += std::string(group) + ":\n";
      }
    }
    std::string head = "  " + std::string(flag.name);
    if (!flag.value.empty()) {
      head += " " + std::string(flag.value);
    }
    out += head;
    // At least one blank must remain before the meaning. \"  --refuse OP=CODE[:COUNT]\" has 26
    // characters and just fits in front of column 27; \"  --drop-byte-dir in|out|both\" has 29, so
    // its meaning starts on the next line.
    if (head.size() + 1 > MeaningColumn) {
      out += "\n" + std::string(MeaningColumn, ' ');
    } else {
      out += std::string(MeaningColumn - head.size(), ' ');
    }
    Wrap(out, flag.meaning, MeaningColumn, MeaningColumn, Width);
  }
  out += "\n";
  Wrap(out, "OP for --refuse is " + OpList() + "; CODE is any 32-bit value.", 0, 0, Width);
  return out;
}

// Reads the arguments from left to right and stops at the first error. args must not contain the
// program's name, since anything that is neither a flag nor its value is refused. A flag given
// twice keeps the later value, except --refuse, which collects.
CommandLine ParseCommandLine(std::span<const std::string> args) {
  CommandLine result;
  FlagParsing parsing;
  // Becomes true with any flag that --list and --show do not tolerate, --link among them.
  bool anyDeviceFlag = false;

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // Splits at the first equals sign only, so \"--refuse=end=2\" becomes --refuse with the value
    // \"end=2\". The value is copied before resize cuts it off the name.
    if (const std::size_t equals = name.find('='); name.starts_with("--") && equals != name.npos) {
      value = name.substr(equals + 1);
      name.resize(equals);
    }
    const Flag* flag = FindFlag(name == "-h" ? "--help" : name);
    if (!flag) {
      result.error = "unknown argument '" + args[i] + "' (see --help)";
      return result;
    }
    // Tests whether a value is there, not whether it has text, so \"--list=\" is refused as well.
    if (flag->value.empty() && value) {
      result.error = name + " takes no value";
      return result;
    }
    if (!flag->value.empty() && !value) {
      if (i + 1 >= args.size()) {
        result.error = name + " needs a value";
        return result;
      }
      // The next argument is taken as it is, even when it looks like a flag: \"--store --list\"
      // names a file \"--list\". Advancing i keeps it from being read again as a flag.
      value = args[++i];
    }
    // The take functions of flags without a value never fail, and the message below relies on
    // that: it reads *value, which is empty for them.
    if (const Status taken = flag->take(parsing, value.value_or("")); !taken) {
      // Never echo a password back, not even a wrong one.
      result.error =
          name + " " + taken.Reason() + (name == "--password" ? "" : ": '" + *value + "'");
      return result;
    }
    // Returning here makes --help and --version win over whatever follows and over the checks
    // below, but an error in an earlier argument is still reported first.
    if (parsing.help) {
      result.help = true;
      return result;
    }
    if (parsing.version) {
      result.version = true;
      return result;
    }
    anyDeviceFlag = anyDeviceFlag ||
                    (name != "--store" && name != "--list" && name != "--show" && name != "--raw");
  }

  const SimOptions& options = parsing.options;
  // Only the first rule broken is reported, so the order decides the message: --raw with --list
  // gets the --raw text. The last two rules apply only when the line is to be opened.
  if (options.list && options.show) {
    result.error = "--list and --show go alone";
  } else if (options.raw && !options.show) {
    result.error = "--raw goes with --show ID";
  } else if (options.list || options.show) {
    const char* flag = options.list ? "--list" : "--show";
    if (options.storePath.empty()) {
      result.error = std::string(flag) + " needs --store FILE";
    } else if (anyDeviceFlag) {
      result.error = std::string(flag) + " takes only --store";
    }
  } else if (options.linkPath.empty()) {
    result.error = "--link PATH is needed (see --help)";
  } else if (parsing.delayGiven != parsing.delayRateGiven) {
    result.error = "--delay-ms and --delay-rate go together";
  }
  if (result.error.empty()) {
    // options above refers to the object moved from here, so nothing may read it after this.
    result.options = std::move(parsing.options);
  }
  return result;
}

}  // namespace orlisk::sim
