// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// The command line of organizer-sim. ParseCommandLine never exits or prints: it hands back
// what to do, or the one problem in words, and main decides. One table of flags drives the
// parser, --help and the man page (Reference.cpp), and docs/simulator.md lists the same flags
// with the same words.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "sim/FaultInjector.h"
#include "sim/OrganizerDevice.h"
#include "sim/SimStore.h"

namespace orlisk::sim {

struct SimOptions {
  std::string linkPath;         // --link
  std::string storePath;        // --store; empty keeps memos in memory only
  bool list = false;            // --list: print the store and exit
  std::optional<int32_t> show;  // --show ID: print that memo and exit
  bool raw = false;             // --raw: --show prints the stored bytes as they are
  std::optional<std::array<std::string, CategoryCount>> categories;  // organizer bytes
  std::size_t fill = 0;  // --fill: full memos the store is filled up to
  DeviceConditions conditions;
  uint32_t baud = 0;  // 0: no throttle
  FaultSettings faults;
};

struct CommandLine {
  bool help = false;
  bool version = false;
  std::optional<SimOptions> options;  // set when neither help nor an error
  std::string error;                  // set when the arguments are wrong
};

struct FlagParsing;  // what the parser has gathered so far

struct Flag {
  std::string_view name;     // "--baud"
  std::string_view value;    // "N", as --help shows it; empty for a flag without a value
  std::string_view group;    // the --help heading it comes under
  std::string_view meaning;  // one sentence, shown by --help and docs/simulator.md alike
  // Takes the value into the options; the reason says what the value needs.
  Status (*take)(FlagParsing& parsing, const std::string& value);
};

// Every flag, in the order --help lists them.
[[nodiscard]] std::span<const Flag> Flags();
// The OP names --refuse takes, for a sentence: "begin, end, ... or put-tags".
[[nodiscard]] std::string RefusableOps();

// args without the program name.
[[nodiscard]] CommandLine ParseCommandLine(std::span<const std::string> args);
[[nodiscard]] std::string UsageText();

}  // namespace orlisk::sim
