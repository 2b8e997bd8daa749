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

#include "base/Cp1252.h"
#include "base/ScopeExit.h"
#include "base/Utf8.h"
#include "cli/CliText.h"
#include "link/Organizer.h"
#include "link/StrNumber.h"
#include "settings/Settings.h"

namespace orlisk::cli {
namespace {

constexpr int HighestPort = HighestComPort;
// The password is the file's first line; a line longer than this is no password of the
// organizer's eight characters, and reading stops there.
constexpr std::size_t PasswordLineLimit = 4096;
constexpr int BarWidth = 30;

}  // namespace

void ErrorLineMessages::ShowMessage(std::string_view text, std::string_view detail) {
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
  // A signal the program was started to ignore (a job in the background, nohup) stays ignored.
  if (interruptBefore.sa_handler == SIG_IGN) {
    ::sigaction(SIGINT, &interruptBefore, nullptr);
  }
  if (terminateBefore.sa_handler == SIG_IGN) {
    ::sigaction(SIGTERM, &terminateBefore, nullptr);
  }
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

int Invocation::EndBySignal(int status) {
  if (const int signal = SignalStop::Signal(); signal != 0 && status == ExitSignalBase + signal) {
    Flush();
    std::fflush(terminal_.err);
    struct sigaction byDefault {};
    byDefault.sa_handler = SIG_DFL;
    ::sigaction(signal, &byDefault, nullptr);
    ::raise(signal);
  }
  return status;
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

void Invocation::Say(std::string_view what, std::string_view why) {
  const std::string line = "orlisk: " + ForMessage(what) + ": " + ForMessage(why) + "\n";
  std::fputs(line.c_str(), terminal_.err);
  std::fflush(terminal_.err);
}

int Invocation::Fail(ErrorKind kind, std::string_view what, std::string_view why) {
  Say(what, why);
  return ExitStatusOf(kind);
}

void Invocation::Note(std::string_view text) {
  Say(Name(), text);
}

void Invocation::Write(std::string_view text) {
  if (std::fwrite(text.data(), 1, text.size(), terminal_.out) != text.size() && writeError_ == 0) {
    writeError_ = errno != 0 ? errno : EIO;
  }
}

void Invocation::Flush() {
  errno = 0;
  if (std::fflush(terminal_.out) != 0 && writeError_ == 0) {
    writeError_ = errno != 0 ? errno : EIO;
  }
}

int Invocation::Prepare() {
  if (command_.reach != Reach::Organizer) {
    return ExitDone;
  }
  if (const std::string* port = args_.Value("--port")) {
    if (port->size() != 1 || (*port)[0] < '1' || (*port)[0] > '0' + HighestPort) {
      return Fail(ErrorKind::Usage, "--port",
                  "the port is 1 to " + std::to_string(HighestPort) + ", not '" + *port + "'");
    }
    port_ = (*port)[0] - '0';
  } else if (!args_.Has("--device")) {
    port_ = ParseStrNumber(ComPortSetting().Read(settings_));
  }
  if (const std::string* device = args_.Value("--device")) {
    if (device->empty()) {
      return Fail(ErrorKind::Usage, "--device", "the device path is empty");
    }
    device_ = *device;
    // A device given outright needs no port of its own; the port only names it.
    port_ = std::max(port_, 1);
  }
  std::string file;
  if (const std::string* given = args_.Value("--password-file")) {
    file = *given;
    if (file.empty()) {
      return Fail(ErrorKind::Usage, "--password-file", "the file name is empty");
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
      return Fail(ErrorKind::Usage, what, std::strerror(errno));
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
      ::close(fd);
      return Fail(ErrorKind::Usage, what, "it is not a regular file");
    }
    in = ::fdopen(fd, "rb");
    if (in == nullptr) {
      const int error = errno;
      ::close(fd);
      return Fail(ErrorKind::Usage, what, std::strerror(error));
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
    return Fail(ErrorKind::Usage, what, "it could not be read");
  }
  if (!line.empty() && line.back() == '\r') {
    line.pop_back();
  }
  std::string password = EncodeCp1252(FromUtf8(line));
  // A password that would not go as it was written (bytes that are not UTF-8, characters the
  // organizer's code page lacks, both sent as '?') is refused rather than sent changed.
  std::string back = ToUtf8(DecodeCp1252(password));
  const bool exact = back == line;
  std::fill(back.begin(), back.end(), '\0');
  std::fill(line.begin(), line.end(), '\0');
  if (!exact) {
    std::fill(password.begin(), password.end(), '\0');
    return Fail(ErrorKind::Usage, what,
                "the password is not UTF-8 text of characters the organizer can hold");
  }
  if (overlong || password.size() > PasswordCapacity) {
    std::fill(password.begin(), password.end(), '\0');
    return Fail(
        ErrorKind::Usage, what,
        "the organizer's password has at most " + std::to_string(PasswordCapacity) + " characters");
  }
  credentials_.Take(password);
  return ExitDone;
}

int Invocation::InSession(const std::function<int(ViveZir&)>& work) {
  if (!link_) {
    SerialOptions options;
    options.configuredDevice = [this](int port) -> std::string {
      return device_.empty() ? PortDeviceSetting(port).Read(settings_) : device_;
    };
    serial_ = std::make_unique<SerialTops>(std::move(options));
    // A port that cannot be opened is advised on with options, not the window's panel.
    link_ = progress_ ? std::make_unique<ViveZir>(serial_->Library(), messages_, *progress_,
                                                  *serial_, PortAdvice::CommandLine)
                      : std::make_unique<ViveZir>(serial_->Library(), messages_, *serial_,
                                                  PortAdvice::CommandLine);
  }
  ViveZir& link = *link_;
  // Closed however the work ends, an exception included.
  const ScopeExit closeSession([&link] { link.sessions.CloseLinkSession(); });
  if (const Status opened = link.sessions.OpenLinkSession(static_cast<int16_t>(port_)); !opened) {
    const std::string& detail = opened.Reason();
    return Fail(opened.Kind(), "could not open the organizer: " +
                                   (detail.empty() ? std::string(NoLinkMessage) : detail));
  }
  unlockTried_ = false;
  return work(link);
}

bool Invocation::UnlockAfterLock(ViveZir& link) {
  if (credentials_.Empty() || unlockTried_ || link.sessions.LastResponse() != code::Locked) {
    return false;
  }
  unlockTried_ = true;
  return link.sessions.UnlockOrganizer(credentials_.Password()).Ok();
}

int Invocation::Refused(ErrorKind kind, ViveZir& link, std::string_view lost) {
  if (kind == ErrorKind::Locked) {
    return Fail(kind, credentials_.Empty() ? "the organizer is locked: give its password with "
                                             "--password-file FILE or ORLISK_PASSWORD_FILE"
                                           : "the organizer is locked and refused the password");
  }
  const std::optional<int32_t> response = link.sessions.LastResponse();
  if (response && !ResponseMessage(*response).empty()) {
    return ExitStatusOf(kind);  // the organizer's message said why
  }
  return Fail(kind, std::string(lost) + (response ? ": the organizer refused (response code " +
                                                        std::to_string(*response) + ")"
                                                  : ": the organizer stopped answering"));
}

int Invocation::RefusedWith(std::optional<int32_t> response, std::string_view lost) {
  const ErrorKind kind = KindOfResponse(response);
  if (!response) {
    return Fail(kind, std::string(lost) + ": the organizer stopped answering");
  }
  if (kind == ErrorKind::Locked) {
    return Fail(kind,
                std::string(lost) + (credentials_.Empty() ? ": the organizer is locked: give its "
                                                            "password with --password-file FILE or "
                                                            "ORLISK_PASSWORD_FILE"
                                                          : ": the organizer is locked"));
  }
  const std::string_view message = ResponseMessage(*response);
  return Fail(kind, std::string(lost) + ": the organizer refused" +
                        (message.empty() ? std::string() : ": " + std::string(message)) +
                        " (response code " + std::to_string(*response) + ")");
}

}  // namespace orlisk::cli
