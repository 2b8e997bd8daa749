// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "support/WithoutAccess.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orlisk::test {

bool CloseToAll(const std::string& path) {
  return ::chmod(path.c_str(), S_IRGRP | S_IWGRP) == 0;
}

WithoutAccessRun RunWithoutAccess(const std::function<std::string()>& check) {
  if (geteuid() != 0) {
    return {check(), {}};
  }
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr) {
    return {std::nullopt, "running as root and there is no user 'nobody' to drop to"};
  }
  const uid_t uid = nobody->pw_uid;
  const gid_t gid = nobody->pw_gid;
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) {
    return {std::nullopt, "no pipe to the child that drops to 'nobody'"};
  }
  const pid_t child = fork();
  if (child < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return {std::nullopt, "could not fork a child to drop to 'nobody'"};
  }
  if (child == 0) {
    close(pipeEnds[0]);
    if (setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(uid) != 0) {
      _exit(3);
    }
    const std::string result = check();
    std::size_t done = 0;
    while (done < result.size()) {
      const ssize_t n = write(pipeEnds[1], result.data() + done, result.size() - done);
      if (n <= 0) {
        _exit(4);
      }
      done += static_cast<std::size_t>(n);
    }
    _exit(0);
  }
  close(pipeEnds[1]);
  std::string result;
  char buffer[512];
  ssize_t n = 0;
  while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0) {
    result.append(buffer, static_cast<std::size_t>(n));
  }
  close(pipeEnds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return {std::nullopt, "the child could not drop to 'nobody' (exit status " +
                              std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : -1) + ")"};
  }
  return {result, {}};
}

}  // namespace orlisk::test
