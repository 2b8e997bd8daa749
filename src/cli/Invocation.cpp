// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "cli/Invocation.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <exception>
#include <new>

#include "base/Cp1252.h"
#include "base/ScopeExit.h"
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
// A word longer than this is compared with no subcommand name.
constexpr std::size_t NearWordLimit = 32;

// The options of every subcommand that talks to the organizer.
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

const std::vector<OptionSpec>& NoOptions() {
  static const std::vector<OptionSpec> options;
  return options;
}

const std::vector<OptionSpec>& LinkOptionsOf(const Subcommand& command) {
  return command.reach == Reach::Organizer ? LinkOptions() : NoOptions();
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
                     std::string(command.synopsis) +
                     (command.reach == Reach::Organizer ? " [link options]" : "") + "\n\n" +
                     Capitalized(command.summary) + "\n\n";
  AppendOptions(text, command.options);
  AppendOptions(text, LinkOptionsOf(command));
  AppendOptions(text, HelpOption());
  if (command.reach == Reach::ArchiveOnly) {
    text += "\nWorks on the archive alone: it never opens the organizer or reads a password.\n";
  }
  return text;
}

}  // namespace

const std::string* Arguments::Value(std::string_view option) const {
  const auto found = options.find(option);
  return found == options.end() ? nullptr : &found->second;
}

void ErrorLineMessages::ShowMessage(std::string_view text, std::string_view detail) {
  ++shown_;
  std::string line = "orlisk: " + ForMessage(subject_) + ": " + ForMessage(text);
  if (!detail.empty()) {
    line += ": " + ForMessage(detail);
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

namespace {

volatile std::sig_atomic_t stopSignal = 0;
struct sigaction interruptBefore {};
struct sigaction terminateBefore {};

extern "C" void OnStopSignal(int signal) {
  if (stopSignal == 0) {
    stopSignal = signal;
    return;
  }
  // The second: ended at once, by the signal itself, once this handler returns.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  ::sigaction(signal, &byDefault, nullptr);
  ::raise(signal);
}

}  // namespace

SignalStop::SignalStop() {
  stopSignal = 0;
  struct sigaction stop {};
  stop.sa_handler = OnStopSignal;
  sigemptyset(&stop.sa_mask);
  stop.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &stop, &interruptBefore);
  ::sigaction(SIGTERM, &stop, &terminateBefore);
}

SignalStop::~SignalStop() {
  ::sigaction(SIGINT, &interruptBefore, nullptr);
  ::sigaction(SIGTERM, &terminateBefore, nullptr);
}

const volatile std::sig_atomic_t* SignalStop::Flag() {
  return &stopSignal;
}

int SignalStop::Signal() {
  return stopSignal;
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
  credentials_.Clear();
}

int Invocation::Fail(int status, std::string_view what, std::string_view why) {
  const std::string line = "orlisk: " + ForMessage(what) + ": " + ForMessage(why) + "\n";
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
  if (command_.reach != Reach::Organizer) {
    return ExitDone;
  }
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
  const std::string what = "password file " + (passwordFromInput_ ? "(standard input)" : file);
  std::FILE* in = terminal_.in;
  if (!passwordFromInput_) {
    // Only a regular file: a device or a pipe may never end its first line, and the open does
    // not wait for a named pipe's writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
      return Fail(ExitUsage, what, std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return Fail(ExitUsage, what, "it is not a regular file");
    }
    in = ::fdopen(fd, "rb");
    if (in == nullptr) {
      const int error = errno;
      ::close(fd);
      return Fail(ExitUsage, what, std::strerror(error));
    }
  }
  // Only the first line is read, so standard input stays where the line ends; reading stops
  // at the limit, whatever follows.
  std::string line;
  bool overlong = false;
  for (int c = std::fgetc(in); c != EOF && c != '\n'; c = std::fgetc(in)) {
    if (line.size() == PasswordLineLimit) {
      overlong = true;
      break;
    }
    line.push_back(static_cast<char>(c));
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
  std::string password = EncodeCp1252(FromUtf8(line));
  std::fill(line.begin(), line.end(), '\0');
  if (overlong || password.size() > PasswordCapacity) {
    std::fill(password.begin(), password.end(), '\0');
    return Fail(
        ExitUsage, what,
        "the organizer's password has at most " + std::to_string(PasswordCapacity) + " characters");
  }
  credentials_.Take(password);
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
  // Closed however the work ends, an exception included.
  const ScopeExit closeSession([&link] { link.sessions.CloseLinkSession(); });
  int status = ExitUnreachable;
  if (const Status opened = link.sessions.OpenLinkSession(static_cast<int16_t>(port_))) {
    unlockTried_ = false;
    status = work(link);
  } else {
    const std::string& detail = opened.Reason();
    (void)Fail(ExitUnreachable, "could not open the organizer: " +
                                    (detail.empty() ? std::string(NoLinkMessage) : detail));
  }
  return status;
}

bool Invocation::UnlockAfterLock(ViveZir& link) {
  if (credentials_.Empty() || unlockTried_ || link.sessions.LastResponse() != code::Locked) {
    return false;
  }
  unlockTried_ = true;
  return link.sessions.UnlockOrganizer(credentials_.Password());
}

int Invocation::Refused(ViveZir& link, std::string_view lost) {
  const std::optional<int32_t> response = link.sessions.LastResponse();
  if (response == code::Locked) {
    return Fail(ExitLocked, credentials_.Empty()
                                ? "the organizer is locked: give its password with "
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
                std::string(lost) + (credentials_.Empty() ? ": the organizer is locked: give its "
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

namespace {

// Edits (a character added, dropped, changed, or two swapped) that turn a into b.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) {
    d[i][0] = i;
  }
  for (std::size_t j = 0; j <= b.size(); ++j) {
    d[0][j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const auto lower = [](char c) {
        return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
      };
      const std::size_t change = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + change});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1]) {
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
      }
    }
  }
  return d[a.size()][b.size()];
}

// Runs a subcommand that was found; everything it throws is left to the caller's boundary.
int Run(const Subcommand& command, const std::vector<std::string>& args, SettingsStore& settings,
        Terminal& terminal) {
  const std::string name(command.name);
  std::string error;
  std::optional<Arguments> parsed =
      Parse(command, std::vector<std::string>(args.begin() + 1, args.end()), error);
  if (!parsed) {
    const std::string line =
        "orlisk: " + name + ": " + ForMessage(error) + " (see orlisk " + name + " --help)\n";
    std::fputs(line.c_str(), terminal.err);
    return ExitUsage;
  }
  if (parsed->Has("--help")) {
    const std::string help = SubcommandHelp(command);
    std::fputs(help.c_str(), terminal.out);
    return ExitDone;
  }
  if (parsed->Has("--port") && parsed->Has("--device")) {
    std::fprintf(terminal.err, "orlisk: %s: --port and --device exclude each other\n",
                 name.c_str());
    return ExitUsage;
  }
  Invocation invocation(command, std::move(*parsed), settings, terminal);
  if (const int status = invocation.Prepare(); status != ExitDone) {
    return status;
  }
  const int status = command.run(invocation);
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

}  // namespace

std::string UnknownSubcommand(std::string_view word) {
  std::string text = "'" + ForMessage(word) + "' is not a subcommand";
  if (word.size() > NearWordLimit) {
    return text;  // no slip of the fingers, and not worth comparing
  }
  const Subcommand* nearest = nullptr;
  std::size_t best = 0;
  for (const Subcommand& command : Subcommands()) {
    const std::size_t distance = Distance(word, command.name);
    if (nearest == nullptr || distance < best) {
      nearest = &command;
      best = distance;
    }
  }
  // Near enough to be a slip of the fingers, not another word.
  if (nearest != nullptr && best <= std::max<std::size_t>(1, word.size() / 3)) {
    text += "; did you mean '" + std::string(nearest->name) + "'?";
  }
  return text;
}

int RunSubcommand(const std::vector<std::string>& args, SettingsStore& settings,
                  Terminal& terminal) {
  const Subcommand* command = args.empty() ? nullptr : FindSubcommand(args[0]);
  if (command == nullptr) {
    const std::string line =
        "orlisk: " + UnknownSubcommand(args.empty() ? "" : args[0]) + " (see --help)\n";
    std::fputs(line.c_str(), terminal.err);
    return ExitUsage;
  }
  // The one boundary of every subcommand: whatever it throws ends it with one line and the
  // status of an unexpected failure, after the session was closed and the password wiped.
  const std::string_view name = command->name;
  try {
    return Run(*command, args, settings, terminal);
  } catch (const std::bad_alloc&) {
    std::fprintf(terminal.err, "orlisk: %.*s: out of memory\n", static_cast<int>(name.size()),
                 name.data());
  } catch (const std::exception& failure) {
    const std::string line =
        "orlisk: " + std::string(name) + ": " + ForMessage(failure.what()) + "\n";
    std::fputs(line.c_str(), terminal.err);
  } catch (...) {
    std::fprintf(terminal.err, "orlisk: %.*s: an unknown failure\n", static_cast<int>(name.size()),
                 name.data());
  }
  std::fflush(terminal.err);
  return ExitInternal;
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
  std::vector<std::string_view> archiveOnly;
  for (const Subcommand& command : Subcommands()) {
    if (command.reach == Reach::ArchiveOnly) {
      archiveOnly.push_back(command.name);
    }
  }
  std::string names;
  for (std::size_t k = 0; k < archiveOnly.size(); ++k) {
    names += std::string(k == 0                        ? ""
                         : k + 1 == archiveOnly.size() ? " and "
                                                       : ", ") +
             std::string(archiveOnly[k]);
  }
  text += "\nLink options of the subcommands that use the organizer (all but " + names +
          ";\nthose work on the archive alone, take none and read no password):\n"
          "  --port N              COM port N (1 to 4) as configured; default the configured one\n"
          "  --device PATH         open the serial device PATH directly\n"
          "  --password-file FILE  the organizer's password, the first line (at most 4096 bytes)\n"
          "                        of the regular file FILE, or of standard input with -;\n"
          "                        ORLISK_PASSWORD_FILE names such a file. The password is never\n"
          "                        taken as an argument.\n"
          "\n"
          "SIGINT or SIGTERM during send lets the part at hand finish, closes the session, prints\n"
          "the parts stored and ends with 128 + the signal; a second signal ends it at once.\n"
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
