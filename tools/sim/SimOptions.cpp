#include "SimOptions.h"

#include <charconv>
#include <functional>
#include <map>
#include <vector>

#include "TerminalText.h"

namespace orlisk::sim {
namespace {

using wire::Op;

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

template <typename T>
std::optional<T> Integer(std::string_view text) {
  T value{};
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

std::optional<double> Rate(std::string_view text) {
  double value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size() || text.empty() || !(value >= 0) ||
      value > 1) {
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

std::optional<Refusal> RefusalOf(std::string_view text) {
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    return std::nullopt;
  }
  const auto op = OpNames().find(std::string(text.substr(0, equals)));
  if (op == OpNames().end()) {
    return std::nullopt;
  }
  std::string_view rest = text.substr(equals + 1);
  Refusal refusal;
  refusal.op = op->second;
  const std::size_t colon = rest.find(':');
  const auto code = Integer<int32_t>(rest.substr(0, colon));
  if (!code) {
    return std::nullopt;
  }
  refusal.code = *code;
  if (colon != std::string_view::npos) {
    const auto count = Integer<uint64_t>(rest.substr(colon + 1));
    if (!count || *count == 0) {
      return std::nullopt;
    }
    refusal.count = *count;
  }
  return refusal;
}

std::optional<std::array<std::string, CategoryCount>> CategoriesOf(std::string_view text) {
  std::vector<std::string> pieces;
  // Each pass moves past one comma, so this ends within the text's length.
  for (std::size_t start = 0;;) {
    const std::size_t comma = text.find(',', start);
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
    if (pieces[k].size() > CategoryNameCapacity) {
      return std::nullopt;
    }
    names[k] = std::move(pieces[k]);
  }
  return names;
}

}  // namespace

std::string UsageText() {
  return R"(usage: organizer-sim --link PATH [--store FILE] [options]
       organizer-sim --store FILE --list

Behaves as the organizer on the far end of a serial line: opens a pseudo-terminal, links its
slave side at PATH and answers the program's requests there until SIGINT or SIGTERM.

Line and store:
  --link PATH              link the pseudo-terminal here (a stale symlink is replaced)
  --store FILE             keep memos, record IDs and categories in FILE (else in memory)
  --list                   print the store, one memo a line (ID, category, title, body
                           length), and exit
  --categories A,B,...,H   the eight category names (at most 16 bytes each), kept in FILE
  --baud N                 throttle both directions to N/10 bytes per second

Organizer conditions (each response code can be produced):
  --password TEXT          locked (code 0) until PutCommand brings TEXT (at most 8 bytes)
  --low-battery            refuse every write (GetSysInfo, PutRecord, PutTags) with 7
  --memory-limit N         hold at most N memos; a PutRecord beyond that gets 2
  --max-ids N              grant at most N record IDs in the store's life; then 4
  --refuse OP=CODE[:COUNT] answer the next COUNT (default: every) requests of OP with CODE;
                           OP is begin, end, put-command, get-sys-info, put-record,
                           get-record, get-tags or put-tags; may be repeated

Faults (the same --seed gives the same faults for the same traffic):
  --seed N                 seed of the fault schedule (default 1)
  --flip-rate P            flip one bit of a byte with probability P
  --flip-dir in|out|both   which direction --flip-rate acts on (default both)
  --drop-byte-rate P       lose a byte with probability P
  --drop-byte-dir in|out|both
                           which direction --drop-byte-rate acts on (default both)
  --drop-rate P            lose a whole outgoing frame with probability P
  --delay-ms MIN:MAX       hold an outgoing byte back MIN to MAX ms ...
  --delay-rate P           ... with probability P (both flags needed)
  --lose-final-answer N    execute the Nth request but lose its answer
  --disconnect-after N     after N frames received, go silent until restarted

  --help                   this text
)";
}

CommandLine ParseCommandLine(std::span<const std::string> args) {
  CommandLine result;
  SimOptions options;
  bool delayGiven = false;
  bool delayRateGiven = false;
  bool anyDeviceFlag = false;

  using Handler = std::function<std::string(const std::string&)>;
  // Each handler returns the problem with its value, or nothing.
  const std::map<std::string, Handler> valued = {
      {"--link", [&](const std::string& v) { return options.linkPath = v, std::string(); }},
      {"--store", [&](const std::string& v) { return options.storePath = v, std::string(); }},
      {"--categories",
       [&](const std::string& v) {
         options.categories = CategoriesOf(v);
         return options.categories ? std::string()
                                   : std::string(
                                         "needs eight comma-separated names of at "
                                         "most 16 bytes each");
       }},
      {"--baud",
       [&](const std::string& v) {
         const auto baud = Integer<uint32_t>(v);
         if (!baud || *baud < 10) {
           return std::string("needs a line rate of at least 10");
         }
         options.baud = *baud;
         return std::string();
       }},
      {"--password",
       [&](const std::string& v) {
         std::string password = FromTerminal(v);
         if (password.size() > PasswordCapacity) {
           return std::string("takes at most 8 characters");
         }
         options.conditions.password = std::move(password);
         return std::string();
       }},
      {"--memory-limit",
       [&](const std::string& v) {
         const auto n = Integer<std::size_t>(v);
         options.conditions.memoryLimit = n;
         return n ? std::string() : std::string("needs a number of memos");
       }},
      {"--max-ids",
       [&](const std::string& v) {
         const auto n = Integer<int64_t>(v);
         if (!n || *n < 0) {
           return std::string("needs a number of record IDs");
         }
         options.conditions.maxIds = n;
         return std::string();
       }},
      {"--refuse",
       [&](const std::string& v) {
         const auto refusal = RefusalOf(v);
         if (!refusal) {
           return std::string("needs OP=CODE[:COUNT] with a known OP and COUNT of at least 1");
         }
         options.conditions.refusals.push_back(*refusal);
         return std::string();
       }},
      {"--seed",
       [&](const std::string& v) {
         const auto seed = Integer<uint64_t>(v);
         options.faults.seed = seed.value_or(0);
         return seed ? std::string() : std::string("needs a number");
       }},
      {"--flip-rate",
       [&](const std::string& v) {
         const auto p = Rate(v);
         options.faults.flipRate = p.value_or(0);
         return p ? std::string() : std::string("needs a probability from 0 to 1");
       }},
      {"--flip-dir",
       [&](const std::string& v) {
         const auto d = DirectionOf(v);
         options.faults.flipDirection = d.value_or(Direction::Both);
         return d ? std::string() : std::string("needs in, out or both");
       }},
      {"--drop-byte-rate",
       [&](const std::string& v) {
         const auto p = Rate(v);
         options.faults.dropByteRate = p.value_or(0);
         return p ? std::string() : std::string("needs a probability from 0 to 1");
       }},
      {"--drop-byte-dir",
       [&](const std::string& v) {
         const auto d = DirectionOf(v);
         options.faults.dropByteDirection = d.value_or(Direction::Both);
         return d ? std::string() : std::string("needs in, out or both");
       }},
      {"--drop-rate",
       [&](const std::string& v) {
         const auto p = Rate(v);
         options.faults.dropFrameRate = p.value_or(0);
         return p ? std::string() : std::string("needs a probability from 0 to 1");
       }},
      {"--delay-ms",
       [&](const std::string& v) {
         const std::size_t colon = v.find(':');
         const auto low = Integer<uint32_t>(std::string_view(v).substr(0, colon));
         const auto high = colon == std::string::npos
                               ? std::nullopt
                               : Integer<uint32_t>(std::string_view(v).substr(colon + 1));
         if (!low || !high || *low > *high || *high > 60000) {
           return std::string("needs MIN:MAX milliseconds, MIN <= MAX <= 60000");
         }
         options.faults.delayMinMs = *low;
         options.faults.delayMaxMs = *high;
         delayGiven = true;
         return std::string();
       }},
      {"--delay-rate",
       [&](const std::string& v) {
         const auto p = Rate(v);
         options.faults.delayRate = p.value_or(0);
         delayRateGiven = true;
         return p ? std::string() : std::string("needs a probability from 0 to 1");
       }},
      {"--lose-final-answer",
       [&](const std::string& v) {
         const auto n = Integer<uint64_t>(v);
         if (!n || *n == 0) {
           return std::string("needs a request number from 1");
         }
         options.faults.loseFinalAnswer = n;
         return std::string();
       }},
      {"--disconnect-after",
       [&](const std::string& v) {
         const auto n = Integer<uint64_t>(v);
         if (!n || *n == 0) {
           return std::string("needs a number of frames from 1");
         }
         options.faults.disconnectAfter = n;
         return std::string();
       }},
  };

  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string flag = args[i];
    std::optional<std::string> value;
    if (const std::size_t equals = flag.find('='); flag.starts_with("--") && equals != flag.npos) {
      value = flag.substr(equals + 1);
      flag.resize(equals);
    }
    if (flag == "--help" || flag == "-h") {
      result.help = true;
      return result;
    }
    if (flag == "--list" || flag == "--low-battery") {
      if (value) {
        result.error = flag + " takes no value";
        return result;
      }
      (flag == "--list" ? options.list : options.conditions.lowBattery) = true;
      anyDeviceFlag = anyDeviceFlag || flag == "--low-battery";
      continue;
    }
    const auto handler = valued.find(flag);
    if (handler == valued.end()) {
      result.error = "unknown argument '" + args[i] + "' (see --help)";
      return result;
    }
    if (!value) {
      if (i + 1 >= args.size()) {
        result.error = flag + " needs a value";
        return result;
      }
      value = args[++i];
    }
    if (const std::string problem = handler->second(*value); !problem.empty()) {
      // Never echo a password back, not even a wrong one.
      result.error = flag + " " + problem + (flag == "--password" ? "" : ": '" + *value + "'");
      return result;
    }
    anyDeviceFlag = anyDeviceFlag || flag != "--store";
  }

  if (options.list) {
    if (options.storePath.empty()) {
      result.error = "--list needs --store FILE";
    } else if (anyDeviceFlag) {
      result.error = "--list takes only --store";
    }
  } else if (options.linkPath.empty()) {
    result.error = "--link PATH is needed (see --help)";
  } else if (delayGiven != delayRateGiven) {
    result.error = "--delay-ms and --delay-rate go together";
  }
  if (result.error.empty()) {
    result.options = std::move(options);
  }
  return result;
}

}  // namespace orlisk::sim
