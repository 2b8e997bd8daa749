// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// One run of a subcommand: its parsed command line, its terminal, and the organizer reached
// through the same link module as the window (ViveZir over the serial client), with the
// organizer's messages as lines on standard error.
//
// A subcommand is one file under commands/: its entry of the table (Subcommands.cpp lists them)
// and one function taking an Invocation; everything they share (options, the password,
// sessions, how a refusal becomes an exit status) is here.

#include <csignal>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/Cli.h"
#include "link/Credentials.h"
#include "link/ViveZir.h"
#include "link/serial/SerialTops.h"
#include "platform/MessageSink.h"
#include "platform/Progress.h"
#include "platform/SettingsStore.h"

namespace orlisk::cli {

class Invocation;

struct OptionSpec {
  std::string_view name;   // "--title"
  std::string_view value;  // what it takes ("TITLE"); empty for a flag
  std::string_view help;
};

// Whether a subcommand talks to the organizer: only those take the link options (--port,
// --device, --password-file) and read a password.
enum class Reach { Organizer, ArchiveOnly };

struct Subcommand {
  std::string_view name;
  std::string_view synopsis;        // options and operands, for the usage line
  std::string_view summary;         // what it does, for --help
  std::vector<OptionSpec> options;  // its own, beside the common ones
  int (*run)(Invocation&);
  Reach reach = Reach::Organizer;
};

// The table of subcommands, in the order --help lists them.
[[nodiscard]] const std::vector<Subcommand>& Subcommands();

// The options and operands as given: an option given twice keeps its last value; a flag has an
// empty value.
struct Arguments {
  std::map<std::string, std::string, std::less<>> options;
  std::vector<std::string> operands;
  [[nodiscard]] bool Has(std::string_view option) const { return options.contains(option); }
  [[nodiscard]] const std::string* Value(std::string_view option) const;
};

// The organizer's messages for the user, as "orlisk: <subject>: <text>[: <detail>]" lines.
class ErrorLineMessages final : public MessageSink {
 public:
  ErrorLineMessages(std::FILE* err, std::string subject)
      : err_(err), subject_(std::move(subject)) {}
  using MessageSink::ShowMessage;
  void ShowMessage(std::string_view text, std::string_view detail) override;
  // Nobody to ask on a command line: every question is answered No.
  bool AskYesNo(std::string_view) override { return false; }

 private:
  std::FILE* err_;
  std::string subject_;
};

// A bar on standard error that redraws one line; only for a terminal.
class TerminalProgress final : public Progress {
 public:
  TerminalProgress(std::FILE* err, std::string label) : err_(err), label_(std::move(label)) {}
  void Start(int total) override;
  void Step(int done) override;
  void Finish() override;

 private:
  void Draw(int done);
  std::FILE* err_;
  std::string label_;
  int total_ = 0;
  bool drawn_ = false;
};

// While one lives, the first SIGINT or SIGTERM only sets a flag that the work looks at
// between records, so that it can finish the record at hand and close the session; a second
// ends the program at once, as the signal would have. One at a time.
class SignalStop {
 public:
  SignalStop();
  ~SignalStop();  // the handlers that were are put back
  SignalStop(const SignalStop&) = delete;
  SignalStop& operator=(const SignalStop&) = delete;

  [[nodiscard]] static const volatile std::sig_atomic_t* Flag();
  // The signal that came, or 0.
  [[nodiscard]] static int Signal();
};

class Invocation {
 public:
  Invocation(const Subcommand& command, Arguments args, SettingsStore& settings,
             Terminal& terminal);
  ~Invocation();
  Invocation(const Invocation&) = delete;
  Invocation& operator=(const Invocation&) = delete;

  [[nodiscard]] std::string_view Name() const { return command_.name; }
  [[nodiscard]] const Arguments& Args() const { return args_; }
  [[nodiscard]] Terminal& Term() { return terminal_; }

  // Writes "orlisk: what: why" on standard error and returns the exit status of a failure of
  // kind (ExitStatusOf).
  int Fail(ErrorKind kind, std::string_view what, std::string_view why);
  // The same, with the subcommand's name as what.
  int Fail(ErrorKind kind, std::string_view why) { return Fail(kind, Name(), why); }
  // "orlisk: what: why" on standard error, for a failure whose status is already known.
  void Say(std::string_view what, std::string_view why);

  // Reads the link options of a subcommand that talks to the organizer: the port, the device
  // and the password file. Returns ExitDone, or the status of the failure it has reported.
  [[nodiscard]] int Prepare();
  // Whether the password is read from standard input.
  [[nodiscard]] bool PasswordFromInput() const { return passwordFromInput_; }
  // The organizer's password as organizer text; empty when none was given.
  [[nodiscard]] const std::string& Password() const { return credentials_.Password(); }

  // Opens a link session, runs work in it and closes it in every case. A session that cannot
  // be opened is reported ("could not open the organizer" and why) and gives ExitUnreachable.
  [[nodiscard]] int InSession(const std::function<int(ViveZir&)>& work);

  // Once a refused call has left the organizer locked: unlocks it with the password and
  // returns true, so the caller tries again; false when no password was given, or it was
  // refused before. For the operations of the link that do not unlock by themselves.
  [[nodiscard]] bool UnlockAfterLock(ViveZir& link);

  // The exit status of an operation of the link that failed as kind (the organizer refused,
  // or the line lost it), reported unless the organizer's own message already said why:
  // locked (and what about the password), or what the organizer answered; lost says what
  // was not done.
  [[nodiscard]] int Refused(ErrorKind kind, ViveZir& link, std::string_view lost);

  // The same for a call whose refusal was not read through the link (no message shown yet):
  // response is the organizer's code, nullopt when the line lost the call, and its kind the
  // status (KindOfResponse). One line: lost, then what the organizer said or that it stopped
  // answering.
  [[nodiscard]] int RefusedWith(std::optional<int32_t> response, std::string_view lost);

  // When status is the one of the signal that stopped the work (128 + its number), the program
  // ends by that signal, its output flushed first, so a shell loop or a script around it stops
  // as for any program interrupted; otherwise status.
  [[nodiscard]] int EndBySignal(int status);

  // Data on standard output.
  void Write(std::string_view text);
  // What Write took, out now; a failure is kept as Write's are.
  void Flush();
  // The error number of the first write to standard output that failed; 0 when none did.
  [[nodiscard]] int WriteError() const { return writeError_; }
  // A remark for the person at the terminal: "orlisk: subcommand: text" on standard error.
  void Note(std::string_view text);

 private:
  [[nodiscard]] int ReadPassword(const std::string& file);

  const Subcommand& command_;
  Arguments args_;
  SettingsStore& settings_;
  Terminal& terminal_;
  ErrorLineMessages messages_;
  std::unique_ptr<Progress> progress_;
  int port_ = 0;
  std::string device_;
  Credentials credentials_;
  bool passwordFromInput_ = false;
  bool unlockTried_ = false;
  int writeError_ = 0;
  std::unique_ptr<SerialTops> serial_;
  std::unique_ptr<ViveZir> link_;
};

}  // namespace orlisk::cli
