// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "cli/Options.h"

namespace orlisk::cli {
namespace {

// Keeps the option tables that subcommands share and splits a subcommand's words into options and
// operands. ParseArguments looks up each option word through FindOption, which searches the link
// options, --help and the subcommand's own list in that order, and files its value by name for
// Arguments::Value to find. The shared tables are function-local statics, so references to them
// and pointers to their entries stay valid while the program runs.
const std::vector<OptionSpec>& NoOptions() {
  static const std::vector<OptionSpec> options;
  return options;
}

const OptionSpec* FindOption(const Subcommand& command, std::string_view name) {
  for (const auto* list : {&LinkOptionsOf(command), &HelpOption(), &command.options}) {
    for (const OptionSpec& option : *list) {
      if (option.name == name) {
        return &option;
      }
    }
  }
  return nullptr;
}

}  // namespace

const std::vector<OptionSpec>& LinkOptions() {
  static const std::vector<OptionSpec> options = {
      {"--port", "N", "COM port N (1 to 4) as configured; default the selected one"},
      {"--device", "PATH", "open the serial device PATH instead"},
      {"--password-file", "FILE", "the organizer's password: FILE's first line (-: stdin)"},
  };
  return options;
}

const std::vector<OptionSpec>& HelpOption() {
  static const std::vector<OptionSpec> options = {
      {"--help", "", "show this subcommand's options and exit"},
  };
  return options;
}

const std::vector<OptionSpec>& LinkOptionsOf(const Subcommand& command) {
  return command.reach == Reach::Organizer ? LinkOptions() : NoOptions();
}

// Options may stand anywhere among the operands, as --opt VALUE or --opt=VALUE; after "--"
// everything is an operand, and "-" alone is one.
std::optional<Arguments> ParseArguments(const Subcommand& command,
                                        const std::vector<std::string>& words, std::string& error) {
  Arguments args;
  bool operandsOnly = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    // Once "--" has been seen, even "--port" or a second "--" is an operand.
    if (operandsOnly || word == "-" || !word.starts_with("-")) {
      args.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      operandsOnly = true;
      continue;
    }
    // Without '=' the name is the whole word; "--port=2" gives "--port". Only the first '='
    // splits, so a value may hold more of them.
    const std::size_t equals = word.find('=');
    const std::string name = word.substr(0, equals);
    const OptionSpec* option = FindOption(command, name);
    if (option == nullptr) {
      error = "unknown option '" + name + "'";
      return std::nullopt;
    }
    if (option->value.empty()) {
      if (equals != std::string::npos) {
        error = name + " takes no value";
        return std::nullopt;
      }
      args.options[name] = "";
    } else if (equals != std::string::npos) {
      args.options[name] = word.substr(equals + 1);
    } else if (i + 1 < words.size()) {
      // The next word is taken whatever it looks like, so "--password-file -" works; ++i keeps it
      // from being read again. A repeated option keeps its last value.
      args.options[name] = words[++i];
    } else {
      error = name + " needs " + std::string(option->value);
      return std::nullopt;
    }
  }
  return args;
}

// Null means the option was not given; a flag that was given yields a pointer to an empty string.
const std::string* Arguments::Value(std::string_view option) const {
  const auto found = options.find(option);
  return found == options.end() ? nullptr : &found->second;
}

}  // namespace orlisk::cli
