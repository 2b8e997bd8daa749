// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "cli/CommandLine.h"

#include <cstdio>
#include <utility>

#include "base/Utf8.h"
#include "base/Version.h"
#include "cli/Cli.h"
#include "cli/CliText.h"
#include "link/StrNumber.h"
#include "platform/SettingsStore.h"
#include "settings/Settings.h"

namespace orlisk::cli {
namespace {

// Decides from the arguments what the program is to do, and does whatever needs no window.
// ParseCommandLine only classifies: it changes nothing and returns a command whose action says
// which other fields count. WantsWindow asks it whether the window is wanted; RunCommandLine
// parses the same arguments and carries out the other actions. SetPortDevice changes the settings,
// and takes its changes back when they do not hold.
constexpr int HighestPort = HighestComPort;
// --set-port's status when the setting cannot be stored.
constexpr int NotStored = 1;

// The usage errors of ParseCommandLine are built here, so that each ends by pointing to --help.
// RunCommandLine puts the program's name in front and returns ExitUsage.
CommandLine Error(std::string text) {
  CommandLine command;
  command.action = CommandLine::Action::Error;
  command.error = std::move(text) + " (see --help)";
  return command;
}

// The settings file holds UTF-8 text; any other bytes would come back changed.
bool ReadsBackAsWritten(std::string_view text) {
  // A malformed byte turns into U+FFFD on the way, so a lone FF comes back as EF BF BD and no
  // longer equals the text.
  return ToUtf8(FromUtf8(text)) == text;
}

// Puts a setting back as it was read: an empty value was no setting.
void Restore(SettingsStore& settings, const Setting& setting, const std::string& value) {
  // SetPortDevice also writes the new device through here, which is how an empty device removes
  // the setting.
  if (value.empty()) {
    setting.Remove(settings);
  } else {
    setting.Write(settings, value);
  }
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& args) {
  CommandLine command;
  // Nothing is set, so the command's default action stands.
  if (args.empty()) {
    return command;
  }
  if (args[0] == "--help" || args[0] == "-h") {
    command.action = CommandLine::Action::Help;
    return command;
  }
  if (args[0] == "help") {
    // As git's: orlisk help is orlisk --help, orlisk help SUBCOMMAND its --help.
    if (args.size() > 2) {
      return Error("help takes one subcommand at most");
    }
    // Here help --help and help -h leave the topic empty and so show the general help.
    if (args.size() == 2 && args[1] != "--help" && args[1] != "-h") {
      if (!IsSubcommand(args[1])) {
        return Error(UnknownSubcommand(args[1]));
      }
      command.topic = args[1];
    }
    command.action = CommandLine::Action::Help;
    return command;
  }
  if (args[0] == "--version") {
    command.action = CommandLine::Action::Version;
    return command;
  }
  // The subcommand's own options are not looked at here; RunCommandLine hands all the arguments on
  // to RunSubcommand.
  if (IsSubcommand(args[0])) {
    command.action = CommandLine::Action::Subcommand;
    return command;
  }
  if (args[0] != "--set-port") {
    // A lone "-" counts as a word, not as an option.
    if (args[0].starts_with("-") && args[0] != "-") {
      // Only the name goes into the message: --color=red is reported as --color. Without '=' the
      // whole argument is the name.
      const std::string name = args[0].substr(0, args[0].find('='));
      return Error("unknown option '" + ForMessage(name) + "'");
    }
    return Error(UnknownSubcommand(args[0]));
  }
  // An empty device is still an argument and passes this count.
  if (args.size() != 3) {
    return Error("--set-port takes a port number and a device");
  }
  const std::string& number = args[1];
  // The port is compared as a single character, so "12" and "04" are refused, and HighestPort has
  // to stay below 10. The size is tested first, so number[0] is there to read.
  if (number.size() != 1 || number[0] < '1' || number[0] > '0' + HighestPort) {
    return Error("--set-port: the port is 1 to " + std::to_string(HighestPort) + ", not '" +
                 number + "'");
  }
  command.action = CommandLine::Action::SetPort;
  command.port = number[0] - '0';
  command.device = args[2];
  return command;
}

std::string CommandLineUsage() {
  return "Usage: orlisk\n"
         "       orlisk --set-port N DEVICE\n"
         "       orlisk --help | --version\n"
         "       orlisk help [SUBCOMMAND]\n" +
         SubcommandUsage() +
         "\n"
         "Carries text memos between this computer and an Avigo organizer on a serial port.\n"
         "Without any argument it opens its window (which takes no options: Qt's settings\n"
         "come from its environment, such as QT_QPA_PLATFORM). Any other word or option is\n"
         "a usage error (exit status 2).\n"
         "\n"
         "  --set-port N DEVICE  make COM port N (1 to 4) open DEVICE, and select port N when\n"
         "                       no port is selected yet; an empty DEVICE makes port N open\n"
         "                       /dev/ttyS<N-1> again. Then exit; the exit status is 1,\n"
         "                       with nothing changed, when it cannot be stored.\n"
         "  -h, --help           show this text and exit; orlisk SUBCOMMAND --help shows the\n"
         "                       subcommand's options\n"
         "  help [SUBCOMMAND]    the same as --help, or as SUBCOMMAND --help\n"
         "  --version            show the version and exit\n"
         "\n"
         "Settings: ~/.config/Orlisk/Orlisk.conf\n";
}

Status SetPortDevice(SettingsStore& settings, int port, std::string_view device) {
  // Everything that can be known before is checked before anything is written, and a store
  // that does not read back as written is put back: a reported failure changes nothing.
  if (std::string failure = settings.ReadFailure(SettingsApplication); !failure.empty()) {
    return Failure{ErrorKind::Unreadable, std::move(failure)};
  }
  const Setting deviceSetting = PortDeviceSetting(port);
  const Setting portSetting = ComPortSetting();
  const std::string notStored = "the device of " + deviceSetting.Key() + " could not be stored";
  if (!ReadsBackAsWritten(device)) {
    return Failure{ErrorKind::Usage,
                   notStored + ": '" + ForMessage(device) +
                       "' is not UTF-8 text, which is all the settings file holds"};
  }
  // Both old values are read before the first write, because the way back below needs them.
  const std::string deviceBefore = deviceSetting.Read(settings);
  const std::string portBefore = portSetting.Read(settings);
  // A selected port of 1 or more is left alone. The answer is taken before writing and used again
  // on the way back, so the port setting is put back only if it was written.
  const bool selectPort = ParseStrNumber(portBefore) < 1;

  Restore(settings, deviceSetting, std::string(device));
  if (selectPort) {
    portSetting.Write(settings, StrNumber(port));
  }
  // The store is asked again after the writes, and its own reason is the one reported. If it gives
  // none, reading the device back shows whether the value arrived.
  std::string failure = settings.ReadFailure(SettingsApplication);
  if (failure.empty() && deviceSetting.Read(settings) != device) {
    failure = notStored;
  }
  if (!failure.empty()) {
    Restore(settings, deviceSetting, deviceBefore);
    if (selectPort) {
      Restore(settings, portSetting, portBefore);
    }
    return Failure{ErrorKind::Unreadable, std::move(failure)};
  }
  return {};
}

bool WantsWindow(const std::vector<std::string>& args) {
  // Bad arguments give Error, not Run, so they do not open the window. Parsing has no side
  // effects, so asking here before RunCommandLine is harmless.
  return ParseCommandLine(args).action == CommandLine::Action::Run;
}

int RunCommandLine(const std::vector<std::string>& args, SettingsStore& settings,
                   Terminal& terminal) {
  const CommandLine command = ParseCommandLine(args);
  switch (command.action) {
    case CommandLine::Action::Help:
      // An empty topic means the general help. Any other has already passed IsSubcommand in
      // ParseCommandLine.
      std::fputs(
          (command.topic.empty() ? CommandLineUsage() : SubcommandHelpOf(command.topic)).c_str(),
          terminal.out);
      return ExitDone;
    case CommandLine::Action::Version:
      std::fputs(("orlisk " + std::string(ProgramVersion()) + "\n").c_str(), terminal.out);
      // Output is buffered, so a failed write, as on a full disk, may show only at the flush.
      return std::fflush(terminal.out) == 0 ? ExitDone : ExitOutputLost;
    case CommandLine::Action::Error:
      std::fprintf(terminal.err, "orlisk: %s\n", command.error.c_str());
      return ExitUsage;
    case CommandLine::Action::SetPort:
      // Needs no display: it only touches the settings file.
      if (const Status stored = SetPortDevice(settings, command.port, command.device); !stored) {
        // The reason names the settings file, whose folder comes from the environment.
        std::fprintf(terminal.err, "orlisk: %s\n", ForMessage(stored.Reason()).c_str());
        // The status is the same whatever the failure's kind: a device that is not UTF-8 also ends
        // with 1, as the usage text says of what cannot be stored.
        return NotStored;
      }
      return ExitDone;
    case CommandLine::Action::Subcommand:
      // Needs no display either: the settings file, the serial device and the terminal.
      return RunSubcommand(args, settings, terminal);
    case CommandLine::Action::Run:
      break;
  }
  // Only Run gets here. Callers ask WantsWindow first and open the window themselves.
  std::fputs("orlisk: the window is not opened from here\n", terminal.err);
  return ExitInternal;
}

}  // namespace orlisk::cli
