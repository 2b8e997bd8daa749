// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "cli/Invocation.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "base/Cp1252.h"
#include "cli/CliText.h"
#include "link/Organizer.h"
#include "link/StrNumber.h"

namespace orlisk::cli {
namespace {

constexpr int HighestPort = 4;  // the ports the configuration panel offers
// The password is the file's first line; a line longer than this is no password of the
// organizer's eight characters, and reading stops there.
constexpr std::size_t PasswordLineLimit = 4096;
constexpr int BarWidth = 30;

const std::vector<OptionSpec>& CommonOptions() {
  static const std::vector<OptionSpec> options = {
      {"--port", "N", "COM port N (1 to 4) as configured; default the selected one"},
      {"--device", "PATH", "open the serial device PATH instead"},
      {"--password-file", "FILE", "the organizer's password: FILE's first line (-: stdin)"},
      {"--help", "", "show this subcommand's options and exit"},
  };
  return options;
}

const OptionSpec* FindOption(const Subcommand& command, std::string_view name) {
  for (const auto* list : {&CommonOptions(), &command.options}) {
    for (const OptionSpec& option : *list) {
      if (option.name == name) {
        return &option;
      }
    }
  }
  return nullptr;
}

const Subcommand* FindSubcommand(std::string_view name) {
  for (const Subcommand& command : Subcommands()) {
    if (command.name == name) {
      return &command;
    }
  }
  return nullptr;
}

// Options may stand anywhere among the operands, as --opt VALUE or --opt=VALUE; after "--"
// everything is an operand, and "-" alone is one.
std::optional<Arguments> Parse(const Subcommand& command, const std::vector<std::string>& words,
                               std::string& error) {
  Arguments args;
  bool operandsOnly = false;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const std::string& word = words[i];
    if (operandsOnly || word == "-" || !word.starts_with("-")) {
      args.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      operandsOnly = true;
      continue;
    }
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
      args.options[name] = words[++i];
    } else {
      error = name + " needs " + std::string(option->value);
      return std::nullopt;
    }
  }
  return args;
}

void AppendOptions(std::string& text, const std::vector<OptionSpec>& options) {
  for (const OptionSpec& option : options) {
    std::string left = "  " + std::string(option.name);
    if (!option.value.empty()) {
      left += " " + std::string(option.value);
    }
    left.resize(std::max<std::size_t>(left.size() + 1, 26), ' ');
    text += left + std::string(option.help) + "\n";
  }
}

// The summary's first line as a sentence, then the rest.
std::string Capitalized(std::string_view summary) {
  std::string text(summary);
  if (!text.empty() && text[0] >= 'a' && text[0] <= 'z') {
    text[0] = static_cast<char>(text[0] - 'a' + 'A');
  }
  const std::size_t end = text.find('\n');
  text.insert(end == std::string::npos ? text.size() : end, ".");
  return text;
}

std::string SubcommandHelp(const Subcommand& command) {
  std::string text = "Usage: orlisk " + std::string(command.name) + " " +
                     std::string(command.synopsis) + " [common options]\n\n" +
                     Capitalized(command.summary) + "\n\n";
  AppendOptions(text, command.options);
  AppendOptions(text, CommonOptions());
  return text;
}

}  // namespace

const std::string* Arguments::Value(std::string_view option) const {
  const auto found = options.find(option);
  return found == options.end() ? nullptr : &found->second;
}

void ErrorLineMessages::ShowMessage(std::string_view text, std::string_view detail) {
  ++shown_;
  std::string line = "orlisk: " + subject_ + ": " + std::string(text);
  if (!detail.empty()) {
    line += ": " + std::string(detail);
  }
  line += '\n';
  std::fputs(line.c_str(), err_);
  std::fflush(err_);
}

void TerminalProgress::Start(int total) {
  total_ = total;
  Draw(0);
}

void TerminalProgress::Step(int done) {
  Draw(done);
}

void TerminalProgress::Finish() {
  if (drawn_) {
    // Cleared, so that what comes next on the terminal starts on a clean line.
    std::fputs("\r\033[K", err_);
    std::fflush(err_);
    drawn_ = false;
  }
}

void TerminalProgress::Draw(int done) {
  if (total_ <= 0) {
    return;
  }
  const int shown = std::clamp(done, 0, total_);
  const int filled = static_cast<int>(static_cast<long long>(shown) * BarWidth / total_);
  std::string bar = "\r" + label_ + " [" + std::string(static_cast<std::size_t>(filled), '#') +
                    std::string(static_cast<std::size_t>(BarWidth - filled), ' ') + "] " +
                    std::to_string(shown) + "/" + std::to_string(total_);
  std::fputs(bar.c_str(), err_);
  std::fflush(err_);
  drawn_ = true;
}

Invocation::Invocation(const Subcommand& command, Arguments args, SettingsStore& settings,
                       Terminal& terminal)
    : command_(command),
      args_(std::move(args)),
      settings_(settings),
      terminal_(terminal),
      messages_(terminal.err, std::string(command.name)) {
  if (terminal.errIsTerminal) {
    progress_ = std::make_unique<TerminalProgress>(terminal.err, std::string(command.name));
  }
}

Invocation::~Invocation() {
  // Nothing keeps the password past the command.
  std::fill(password_.begin(), password_.end(), '\0');
}

int Invocation::Fail(int status, std::string_view what, std::string_view why) {
  const std::string line = "orlisk: " + std::string(what) + ": " + std::string(why) + "\n";
  std::fputs(line.c_str(), terminal_.err);
  std::fflush(terminal_.err);
  return status;
}

void Invocation::Note(std::string_view text) {
  Fail(ExitDone, text);
}

void Invocation::Write(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), terminal_.out) != text.size() && writeError_ == 0) {
    writeError_ = errno != 0 ? errno : EIO;
  }
}

int Invocation::Prepare() {
  if (const std::string* port = args_.Value("--port")) {
    if (port->size() != 1 || (*port)[0] < '1' || (*port)[0] > '0' + HighestPort) {
      return Fail(ExitUsage, "--port",
                  "the port is 1 to " + std::to_string(HighestPort) + ", not '" + *port + "'");
    }
    port_ = (*port)[0] - '0';
  } else if (!args_.Has("--device")) {
    port_ = ParseStrNumber(settings_.Read(SettingsApplication, SettingsSection, "ComPort"));
  }
  if (const std::string* device = args_.Value("--device")) {
    if (device->empty()) {
      return Fail(ExitUsage, "--device", "the device path is empty");
    }
    device_ = *device;
    // A device given outright needs no port of its own; the port only names it.
    port_ = std::max(port_, 1);
  }
  std::string file;
  if (const std::string* given = args_.Value("--password-file")) {
    file = *given;
    if (file.empty()) {
      return Fail(ExitUsage, "--password-file", "the file name is empty");
    }
  } else if (terminal_.environment) {
    file = terminal_.environment("ORLISK_PASSWORD_FILE");
  }
  return file.empty() ? ExitDone : ReadPassword(file);
}

int Invocation::ReadPassword(const std::string& file) {
  passwordFromInput_ = file == "-";
  std::FILE* in = passwordFromInput_ ? terminal_.in : std::fopen(file.c_str(), "rbe");
  const std::string what = "password file " + (passwordFromInput_ ? "(standard input)" : file);
  if (in == nullptr) {
    return Fail(ExitUsage, what, std::strerror(errno));
  }
  // Only the first line is read, so standard input stays where the line ends.
  std::string line;
  bool overlong = false;
  for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) {
    if (line.size() < PasswordLineLimit) {
      line.push_back(static_cast<char>(c));
    } else {
      overlong = true;
    }
  }
  const bool failed = std::ferror(in) != 0;
  if (!passwordFromInput_) {
    std::fclose(in);
  }
  if (failed) {
    return Fail(ExitUsage, what, "it could not be read");
  }
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  password_ = EncodeCp1252(FromUtf8(line));
  std::fill(line.begin(), line.end(), '\0');
  if (overlong || password_.size() > PasswordCapacity) {
    password_.assign(password_.size(), '\0');
    password_.clear();
    return Fail(
        ExitUsage, what,
        "the organizer's password has at most " + std::to_string(PasswordCapacity) + " characters");
  }
  return ExitDone;
}

int Invocation::InSession(const std::function<int(ViveZir&)>& work) {
  if (!link_) {
    SerialOptions options;
    options.configuredDevice = [this](int port) -> std::string {
      return device_.empty()
                 ? settings_.Read(SettingsApplication, "Ports", "COM" + std::to_string(port))
                 : device_;
    };
    serial_ = std::make_unique<SerialTops>(std::move(options));
    link_ = progress_
                ? std::make_unique<ViveZir>(serial_->Library(), messages_, *progress_, *serial_)
                : std::make_unique<ViveZir>(serial_->Library(), messages_, *serial_);
  }
  ViveZir& link = *link_;
  int status = ExitUnreachable;
  if (const Status opened = link.sessions.OpenLinkSession(static_cast<int16_t>(port_))) {
    unlockTried_ = false;
    status = work(link);
  } else {
    const std::string& detail = opened.Reason();
    (void)Fail(ExitUnreachable, "could not open the organizer: " +
                                    (detail.empty() ? std::string(NoLinkMessage) : detail));
  }
  link.sessions.CloseLinkSession();
  return status;
}

bool Invocation::UnlockAfterLock(ViveZir& link) {
  if (password_.empty() || unlockTried_ || link.sessions.LastResponse() != code::Locked) {
    return false;
  }
  unlockTried_ = true;
  return link.sessions.UnlockOrganizer(password_);
}

int Invocation::Refused(ViveZir& link, std::string_view lost) {
  const std::optional<int32_t> response = link.sessions.LastResponse();
  if (response == code::Locked) {
    return Fail(ExitLocked, password_.empty() ? "the organizer is locked: give its password with "
                                                "--password-file FILE or ORLISK_PASSWORD_FILE"
                                              : "the organizer is locked and refused the password");
  }
  const bool explained = response && !ResponseMessage(*response).empty();
  const bool noRoom =
      response == code::NoMemory || response == code::IdTableFull || response == code::LowBattery;
  if (!explained) {
    (void)Fail(ExitUnreachable,
               std::string(lost) + (response ? ": the organizer refused (response code " +
                                                   std::to_string(*response) + ")"
                                             : ": the organizer stopped answering"));
  }
  return noRoom ? ExitNoRoom : ExitUnreachable;
}

int Invocation::RefusedWith(std::optional<int32_t> response, std::string_view lost) {
  if (!response) {
    return Fail(ExitUnreachable, std::string(lost) + ": the organizer stopped answering");
  }
  if (*response == code::Locked) {
    return Fail(ExitLocked,
                std::string(lost) + (password_.empty() ? ": the organizer is locked: give its "
                                                         "password with --password-file FILE or "
                                                         "ORLISK_PASSWORD_FILE"
                                                       : ": the organizer is locked"));
  }
  const std::string_view message = ResponseMessage(*response);
  const bool noRoom =
      response == code::NoMemory || response == code::IdTableFull || response == code::LowBattery;
  return Fail(noRoom ? ExitNoRoom : ExitUnreachable,
              std::string(lost) + ": the organizer refused" +
                  (message.empty() ? std::string() : ": " + std::string(message)) +
                  " (response code " + std::to_string(*response) + ")");
}

bool IsSubcommand(std::string_view word) {
  return FindSubcommand(word) != nullptr;
}

int RunSubcommand(const std::vector<std::string>& args, SettingsStore& settings,
                  Terminal& terminal) {
  const Subcommand* command = args.empty() ? nullptr : FindSubcommand(args[0]);
  if (command == nullptr) {
    std::fprintf(terminal.err, "orlisk: '%s' is no subcommand (see --help)\n",
                 args.empty() ? "" : args[0].c_str());
    return ExitUsage;
  }
  std::string error;
  std::optional<Arguments> parsed =
      Parse(*command, std::vector<std::string>(args.begin() + 1, args.end()), error);
  if (!parsed) {
    std::fprintf(terminal.err, "orlisk: %s: %s (see orlisk %s --help)\n", args[0].c_str(),
                 error.c_str(), args[0].c_str());
    return ExitUsage;
  }
  if (parsed->Has("--help")) {
    const std::string help = SubcommandHelp(*command);
    std::fputs(help.c_str(), terminal.out);
    return ExitDone;
  }
  if (parsed->Has("--port") && parsed->Has("--device")) {
    std::fprintf(terminal.err, "orlisk: %s: --port and --device exclude each other\n",
                 args[0].c_str());
    return ExitUsage;
  }
  Invocation invocation(*command, std::move(*parsed), settings, terminal);
  if (const int status = invocation.Prepare(); status != ExitDone) {
    return status;
  }
  const int status = command->run(invocation);
  errno = 0;
  const bool flushed = std::fflush(terminal.out) == 0;
  const int flushError = errno;
  if (!flushed || std::ferror(terminal.out) != 0) {
    // What the organizer or the archive was asked has happened; repeating it could store a
    // memo twice.
    const int lost = invocation.WriteError() != 0 ? invocation.WriteError() : flushError;
    const std::string why = lost != 0 ? std::strerror(lost) : "it could not be written";
    if (status != ExitDone) {
      (void)invocation.Fail(status, "standard output", why);
      return status;
    }
    return invocation.Fail(ExitOutputLost, "standard output",
                           why + ": the work was done, but its report is lost (do not repeat it)");
  }
  return status;
}

const std::vector<ExitStatus>& ExitStatuses() {
  static const std::vector<ExitStatus> statuses = {
      {ExitDone, "done"},
      {ExitUnreachable, "the organizer could not be reached, stopped answering, or refused"},
      {ExitUsage, "a usage error (bad options or operands, or an input that cannot be read)"},
      {ExitLocked, "the organizer is locked and no or a wrong password was given"},
      {ExitNoRoom, "the organizer is out of memory or record IDs, or its battery is low"},
      {ExitArchive, "the archive cannot be opened, read or written"},
      {ExitNotFound, "a memo named by its number is not on the organizer or in the archive"},
      {ExitPartial,
       "the organizer lists only part of what it holds: nothing was taken as the whole"},
      {ExitNotStorable,
       "a memo is too long for what the organizer can hold; nothing of it was sent"},
      {ExitOutputLost, "done, but its report could not be written (do not repeat it)"},
      {ExitInternal, "the program failed unexpectedly; the message says why"},
      {ExitSignalBase + 2,
       "interrupted (SIGINT; 143 for SIGTERM): the work at hand was closed first"},
  };
  return statuses;
}

std::string SubcommandUsage() {
  std::string text;
  for (const Subcommand& command : Subcommands()) {
    text +=
        "       orlisk " + std::string(command.name) + " " + std::string(command.synopsis) + "\n";
  }
  text += "\nSubcommands (each needs no display):\n";
  for (const Subcommand& command : Subcommands()) {
    std::string left = "  " + std::string(command.name);
    left.resize(14, ' ');
    text += left + std::string(command.summary.substr(0, command.summary.find('\n'))) + "\n";
  }
  text +=
      "\nCommon options of the subcommands:\n"
      "  --port N              COM port N (1 to 4) as configured; default the configured one\n"
      "  --device PATH         open the serial device PATH directly\n"
      "  --password-file FILE  the organizer's password, the first line of FILE (- reads it\n"
      "                        from standard input); ORLISK_PASSWORD_FILE names such a file.\n"
      "                        The password is never taken as an argument.\n"
      "\n"
      "Exit status of a subcommand:\n";
  for (const ExitStatus& exit : ExitStatuses()) {
    std::string number = "  " + std::to_string(exit.status);
    number.resize(6, ' ');
    text += number + std::string(exit.meaning) + "\n";
  }
  return text;
}

}  // namespace orlisk::cli
