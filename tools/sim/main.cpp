// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// organizer-sim: the organizer on the far end of a pseudo-terminal (docs/simulator.md).

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "base/Version.h"
#include "link/serial/SimulatorLinks.h"
#include "sim/DeviceLine.h"
#include "sim/OrganizerDevice.h"
#include "sim/OutputLog.h"
#include "sim/PtyLink.h"
#include "sim/SimOptions.h"
#include "sim/SimRunner.h"
#include "sim/SimStore.h"

namespace {

using namespace orlisk::sim;
using orlisk::Status;

// Carries out one command line. Help, version, list and show print their answer and end; the last
// two read the store without locking or changing it. Otherwise the store is locked, loaded and,
// where needed, committed once before the pseudo-terminal is served until the runner returns. The
// device works on the store, the line wraps the device and the runner drives the line, so they are
// built in that order and destroyed in reverse.
constexpr int UsageError = 2;
constexpr int Failure = 1;

int Fail(const std::string& problem, int status = Failure) {
  std::fprintf(stderr, "organizer-sim: %s\n", problem.c_str());
  return status;
}

// Follows symlinks, so a link that leads nowhere counts as missing, as does a path stat cannot
// reach.
bool Exists(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  const CommandLine command = ParseCommandLine(args);
  if (command.help) {
    std::fputs(UsageText().c_str(), stdout);
    return 0;
  }
  if (command.version) {
    const std::string line = "organizer-sim " + std::string(orlisk::ProgramVersion()) + "\n";
    std::fputs(line.c_str(), stdout);
    // Output is buffered, so a failed write may show only at the flush.
    return std::fflush(stdout) == 0 ? 0 : Failure;
  }
  if (!command.options) {
    return Fail(command.error, UsageError);
  }
  const SimOptions& options = *command.options;

  SimStore store(options.storePath);
  if (options.list) {
    // A store is always whole on disk, so listing needs no lock.
    if (!Exists(options.storePath)) {
      // Load takes a missing file for an empty organizer, so without this check a mistyped path
      // would list nothing and report success.
      return Fail("store " + options.storePath + ": does not exist");
    }
    if (const Status loaded = store.Load(); !loaded) {
      return Fail(loaded.Reason());
    }
    std::fputs(ListStore(store.State()).c_str(), stdout);
    return 0;
  }
  if (options.show) {
    if (!Exists(options.storePath)) {
      return Fail("store " + options.storePath + ": does not exist");
    }
    if (const Status loaded = store.Load(); !loaded) {
      return Fail(loaded.Reason());
    }
    const std::optional<std::string> memo = ShowMemo(store.State(), *options.show, options.raw);
    if (!memo) {
      return Fail("store " + options.storePath + ": no memo " + std::to_string(*options.show));
    }
    // Written by length, so a zero byte in a memo does not cut the output short.
    std::fwrite(memo->data(), 1, memo->size(), stdout);
    return 0;
  }
  // Locked before loading: otherwise another simulator could commit in between, and the next
  // commit here would overwrite its change with older state.
  if (const Status locked = store.Lock(); !locked) {
    return Fail(locked.Reason());
  }
  if (const Status loaded = store.Load(); !loaded) {
    return Fail(loaded.Reason());
  }
  // Write the store at once, so that it exists (and --list works) before the first memo.
  if (options.categories || options.fill > store.State().memos.size() ||
      (!options.storePath.empty() && !Exists(options.storePath))) {
    // The count is a total, not an addition: with 3 memos stored, a fill of 5 adds 2 and a fill of
    // 0 adds none.
    StoreState next = FilledUpTo(store.State(), options.fill);
    if (options.categories) {
      next.categories = *options.categories;
    }
    if (const Status committed = store.Commit(std::move(next)); !committed) {
      return Fail(committed.Reason());
    }
  }

  OutputLog log(STDOUT_FILENO);
  // The callback holds a reference to log, which must therefore be declared before the device and
  // outlive it.
  OrganizerDevice device(store, options.conditions,
                         [&log](const std::string& line) { log.Say(line); });
  DeviceLine line(device, options.faults);
  SimRunner runner(line, options.baud);  // signals held from here, so the link is removed
  PtyLink link;
  if (const Status opened = link.Open(options.linkPath); !opened) {
    return Fail(opened.Reason());
  }
  // Announced for the device chooser of Orlisk's configuration; a simulator it cannot find
  // still serves its link.
  orlisk::SimulatorLinkNotice notice;
  if (const std::filesystem::path folder =
          orlisk::SimulatorLinkFolder(std::getenv("XDG_RUNTIME_DIR"));
      !folder.empty()) {
    // Made absolute because a reader of the notice has its own working directory: "./a/../org"
    // given in /tmp is announced as /tmp/org.
    const std::filesystem::path path =
        std::filesystem::absolute(options.linkPath).lexically_normal();
    if (const Status announced = notice.Announce(folder, path.string(), link.SlaveName());
        !announced) {
      std::fprintf(stderr, "organizer-sim: link %s is not announced: %s\n",
                   options.linkPath.c_str(), announced.Reason().c_str());
    }
  }
  // StartReadySimulator waits for this text, so it must not be printed before the link is open.
  log.Say("ready on " + options.linkPath);
  const Status served = runner.Run(link.Master());
  // Withdrawn first, so the notice does not name a link that is already gone. Both steps come
  // before the check of served, so a failed run cleans up too.
  notice.Withdraw();
  link.RemoveLink();
  if (!served) {
    return Fail(served.Reason());
  }
  return 0;
}
