// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// A Wayland desktop of a test's own: a D-Bus session bus and sway on one headless output, in a
// folder of its own that goes with it. Clients run with ClientEnvironment(); the test reads the
// compositor's windows through its IPC (swaymsg), its screen through grim, and types through wtype.
//
// sway refuses to run as root, so under root it runs as nobody, in a runtime folder of that
// user; every client keeps a runtime folder of its own and reaches the compositor by the
// socket's full path. Every wait is bounded; a process still running at destruction is
// stopped (SIGTERM, then SIGKILL).

#include <sys/types.h>

#include <QImage>
#include <QJsonObject>
#include <QRect>
#include <QString>
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace orlisk::test {

// A child process, ended when it goes out of scope. Its output goes to log.
class SessionChild {
 public:
  SessionChild(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::filesystem::path& log, bool unprivileged = false);
  ~SessionChild();
  SessionChild(const SessionChild&) = delete;
  SessionChild& operator=(const SessionChild&) = delete;

  [[nodiscard]] bool Running();
  // Waits for it to end by itself; false when the limit came first.
  [[nodiscard]] bool WaitExit(std::chrono::milliseconds limit);
  // Its exit status once it ended by exiting.
  [[nodiscard]] std::optional<int> ExitCode() const;
  [[nodiscard]] pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

// A top-level window as sway shows it.
struct SwayView {
  int id = 0;     // the container's, for a command's criteria
  QString name;   // the window's title
  QString appId;  // the Wayland app_id
  QRect rect;     // on the output, decorations included
  QRect content;  // the window's own surface on the output
  bool focused = false;
  bool floating = false;
};

class SwaySession {
 public:
  // The output's size.
  static constexpr int OutputWidth = 1024;
  static constexpr int OutputHeight = 768;

  SwaySession();
  ~SwaySession();
  SwaySession(const SwaySession&) = delete;
  SwaySession& operator=(const SwaySession&) = delete;

  // Whether sway and the bus run; when not, Problem() says why, for a skip.
  [[nodiscard]] bool Started() const { return problem_.empty(); }
  [[nodiscard]] const std::string& Problem() const { return problem_; }

  // This process's environment for a client: no X display, the compositor, the bus, Qt on
  // Wayland, a runtime folder of its own.
  [[nodiscard]] std::vector<std::string> ClientEnvironment() const;
  // Makes this process such a client (before its QGuiApplication is made).
  void BecomeClient() const;
  [[nodiscard]] const std::string& BusAddress() const { return busAddress_; }

  // Starts a client program; its output goes to log.
  [[nodiscard]] std::unique_ptr<SessionChild> Launch(const std::vector<std::string>& argv,
                                                     const std::filesystem::path& log,
                                                     const std::vector<std::string>& env = {});
  // Runs a tool to its end (bounded); its standard output, or nullopt when it failed.
  [[nodiscard]] std::optional<std::string> Run(const std::vector<std::string>& argv);

  // The compositor's tree (swaymsg -t get_tree), and its top-level windows.
  [[nodiscard]] QJsonObject Tree();
  [[nodiscard]] std::vector<SwayView> Views();
  [[nodiscard]] std::optional<SwayView> View(const QString& name);
  // A sway command (swaymsg); true when sway carried it out.
  bool Command(const std::string& command);
  // The whole output as it is shown (grim); a null image when grim failed.
  [[nodiscard]] QImage Screenshot();
  // Types text into the focused window (wtype); true when the tool succeeded.
  bool Type(const std::string& text);

  // The session's folder, where its logs are.
  [[nodiscard]] const std::filesystem::path& Folder() const { return folder_; }

  // Whether a program is on PATH.
  [[nodiscard]] static bool OnPath(const std::string& program);

 private:
  std::filesystem::path folder_;
  std::string problem_;
  std::string busAddress_;
  std::filesystem::path waylandSocket_;
  std::filesystem::path ipcSocket_;
  std::unique_ptr<SessionChild> bus_;
  std::unique_ptr<SessionChild> sway_;
  std::unique_ptr<SessionChild> keyboard_;
  int runs_ = 0;
};

// Polls condition until it holds or limit passes.
[[nodiscard]] bool Eventually(const std::function<bool()>& condition,
                              std::chrono::milliseconds limit);

}  // namespace orlisk::test
