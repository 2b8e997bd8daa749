// organizer-sim: the organizer on the far end of a pseudo-terminal (docs/simulator.md).

#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "DeviceLine.h"
#include "OrganizerDevice.h"
#include "PtyLink.h"
#include "SimOptions.h"
#include "SimRunner.h"
#include "SimStore.h"

namespace {

using namespace orlisk::sim;

constexpr int UsageError = 2;
constexpr int Failure = 1;

int Fail(const std::string& problem) {
  std::fprintf(stderr, "organizer-sim: %s\n", problem.c_str());
  return Failure;
}

void Say(const std::string& line) {
  std::printf("organizer-sim: %s\n", line.c_str());
  std::fflush(stdout);  // a script reading a pipe sees each memo as it arrives
}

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
  if (!command.options) {
    std::fprintf(stderr, "organizer-sim: %s\n", command.error.c_str());
    return UsageError;
  }
  const SimOptions& options = *command.options;

  if (options.list && !Exists(options.storePath)) {
    return Fail("no store at " + options.storePath);
  }
  SimStore store(options.storePath);
  if (const auto problem = store.Load()) {
    return Fail(*problem);
  }
  if (options.list) {
    std::fputs(ListStore(store.State()).c_str(), stdout);
    return 0;
  }
  // Write the store at once, so that it exists (and --list works) before the first memo.
  if (options.categories || (!options.storePath.empty() && !Exists(options.storePath))) {
    StoreState next = store.State();
    if (options.categories) {
      next.categories = *options.categories;
    }
    if (const auto problem = store.Commit(std::move(next))) {
      return Fail(*problem);
    }
  }

  OrganizerDevice device(store, options.conditions, Say);
  DeviceLine line(device, options.faults);
  SimRunner runner(line, options.baud);  // signals held from here, so the link is removed
  PtyLink link;
  if (const auto problem = link.Open(options.linkPath)) {
    return Fail(*problem);
  }
  Say("ready on " + options.linkPath);
  const int status = runner.Run(link.Master());
  link.RemoveLink();
  if (status != 0) {
    return Fail(runner.Error());
  }
  return 0;
}
