// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "sim/harness/SimulatorProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

// Runs the simulator executable as a child and watches it from outside, by rereading its output
// files and polling waitpid. WaitForExit and Stop do the reaping and record it in reaped_, which
// keeps later calls from signalling or waiting for a process ID the system may have given to
// another process. The free functions build on the class: one starts a simulator and waits for its
// ready line, one runs a listing to its end and parses it.
extern char** environ;

namespace orlisk::sim {
namespace {

using Wall = std::chrono::steady_clock;
using namespace std::chrono_literals;

std::string ReadWhole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

SimulatorProcess::SimulatorProcess(const std::filesystem::path& folder, const std::string& name,
                                   const std::vector<std::string>& args, int output)
    : out_(folder / (name + ".out")), err_(folder / (name + ".err")) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  if (output >= 0) {
    // The child's stdout bypasses out_ in this mode, so Output and WaitForLine see nothing of what
    // it prints.
    posix_spawn_file_actions_adddup2(&actions, output, 1);
  } else {
    posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(ORGANIZER_SIM_PATH));
  for (const std::string& arg : args) {
    // The cast is for posix_spawn's signature, which takes char* but leaves the strings unchanged.
    // The pointers lead into args and are needed only until the call returns.
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  if (::posix_spawn(&pid_, ORGANIZER_SIM_PATH, &actions, nullptr, argv.data(), environ) != 0) {
    // A failed posix_spawn leaves the process ID unspecified; -1 makes Started false and turns the
    // other calls into no-ops.
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

const char* SimulatorProcess::Executable() {
  return ORGANIZER_SIM_PATH;
}

SimulatorProcess::~SimulatorProcess() {
  (void)Stop();
}

void SimulatorProcess::Signal(int signal) const {
  if (pid_ > 0 && !reaped_) {
    ::kill(pid_, signal);
  }
}

bool SimulatorProcess::WaitForLine(const std::string& text, std::chrono::milliseconds limit) {
  const auto deadline = Wall::now() + limit;
  for (;;) {
    const std::string output = Output();
    const std::size_t at = output.find(text);
    // The newline must come after the match, since the file may be read while the child is halfway
    // through a line.
    if (at != std::string::npos && output.find('\n', at) != std::string::npos) {
      return true;
    }
    if (!Started() || WaitForExit(0ms) || Wall::now() >= deadline) {
      return false;
    }
    ::poll(nullptr, 0, 5);
  }
}

std::optional<int> SimulatorProcess::WaitForExit(std::chrono::milliseconds limit) {
  if (pid_ <= 0) {
    return std::nullopt;
  }
  const auto deadline = Wall::now() + limit;
  while (!reaped_) {
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      reaped_ = true;
      // Death by a signal leaves status_ empty, so callers get nullopt just as for a timeout;
      // reaped_ tells the two apart.
      if (WIFEXITED(status)) {
        status_ = WEXITSTATUS(status);
      }
      break;
    }
    // Checked after waitpid, so a limit of zero still makes one attempt and can reap a child that
    // has already ended.
    if (Wall::now() >= deadline) {
      return std::nullopt;
    }
    ::poll(nullptr, 0, 5);
  }
  return status_;
}

std::optional<int> SimulatorProcess::Stop(std::chrono::milliseconds limit) {
  if (pid_ <= 0 || reaped_) {
    return status_;
  }
  ::kill(pid_, SIGTERM);
  if (const auto status = WaitForExit(limit)) {
    return status;
  }
  // An empty result from WaitForExit also covers a child that died of SIGTERM and is already
  // reaped. Only one still running gets SIGKILL, which it cannot catch, so the wait that follows
  // needs no limit.
  if (!reaped_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
    reaped_ = true;
  }
  return std::nullopt;
}

std::string SimulatorProcess::Output() const {
  return ReadWhole(out_);
}
std::string SimulatorProcess::Errors() const {
  return ReadWhole(err_);
}

std::unique_ptr<SimulatorProcess> StartReadySimulator(const std::filesystem::path& folder,
                                                      const std::string& link,
                                                      const std::string& store, int baud,
                                                      const char* who) {
  std::vector<std::string> args = {"--link", link, "--store", store};
  if (baud != 0) {
    args.insert(args.end(), {"--baud", std::to_string(baud)});
  }
  auto simulator = std::make_unique<SimulatorProcess>(folder, "sim", args);
  if (!simulator->WaitForLine("ready on", std::chrono::seconds(10))) {
    std::fprintf(stderr, "%s: organizer-sim did not start: %s\n", who, simulator->Errors().c_str());
    // Returning drops the object, whose destructor stops a child that is running but never became
    // ready.
    return nullptr;
  }
  return simulator;
}

Result<std::vector<ListedMemo>> ListStore(const std::filesystem::path& folder,
                                          const std::filesystem::path& store) {
  SimulatorProcess lister(folder, "list", {"--store", store.string(), "--list"});
  const std::optional<int> status = lister.WaitForExit(5s);
  // An empty optional differs from 0 too, so a failed start, a timeout and death by a signal all
  // count as failure here.
  if (status != 0) {
    Failure failure{ErrorKind::Internal, "organizer-sim --list failed: " + lister.Errors()};
    (void)lister.Stop();
    return failure;
  }
  std::vector<ListedMemo> memos;
  std::istringstream lines(lister.Output());
  std::string line;
  while (std::getline(lines, line)) {
    std::vector<std::string> fields;
    std::size_t from = 0;
    // Splits at each tab; the text after the last one is added below. "7\t2\tTrip\t40" gives four
    // fields, and a tab inside a title arrives escaped, so it does not add a fifth.
    for (std::size_t tab = line.find('\t'); tab != std::string::npos; tab = line.find('\t', from)) {
      fields.push_back(line.substr(from, tab - from));
      from = tab + 1;
    }
    fields.push_back(line.substr(from));
    if (fields.size() != 4) {
      return Failure{ErrorKind::Internal, "unexpected --list line: " + line};
    }
    try {
      memos.push_back({std::stoi(fields[0]), std::stoi(fields[1]), fields[2],
                       static_cast<std::size_t>(std::stoul(fields[3]))});
    } catch (const std::exception&) {
      return Failure{ErrorKind::Internal, "unexpected --list line: " + line};
    }
  }
  return memos;
}

// Takes the words by non-const reference because data() then yields the char* that posix_spawn
// wants, without a cast.
std::vector<char*> SpawnWords(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  pointers.reserve(words.size() + 1);
  for (std::string& word : words) {
    pointers.push_back(word.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace orlisk::sim
