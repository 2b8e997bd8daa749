// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "support/SwaySession.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <thread>

extern char** environ;

namespace orlisk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto Patience = 10s;  // for the compositor or a tool, under sanitizers
constexpr uid_t Nobody = 65534;

std::string ReadWhole(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The program's file as execve takes it: a name without a slash is looked up on PATH.
std::string Resolved(const std::string& program) {
  if (program.find('/') != std::string::npos) {
    return program;
  }
  const char* path = std::getenv("PATH");
  const std::string dirs = path != nullptr ? path : "";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    const std::string candidate = dirs.substr(start, end - start) + "/" + program;
    if (::access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
    start = end + 1;
  }
  return {};
}

// entries with every NAME=... of overrides in place of the one there was.
std::vector<std::string> Merged(std::vector<std::string> entries,
                                const std::vector<std::string>& overrides) {
  for (const std::string& entry : overrides) {
    const std::string name = entry.substr(0, entry.find('=') + 1);
    std::erase_if(entries, [&](const std::string& e) { return e.rfind(name, 0) == 0; });
    entries.push_back(entry);
  }
  return entries;
}

// This process's environment without anything that would lead a child to another desktop.
std::vector<std::string> PlainEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    bool other = false;
    for (const char* name :
         {"DISPLAY=", "WAYLAND_DISPLAY=", "WAYLAND_SOCKET=", "QT_QPA_PLATFORM=",
          "DBUS_SESSION_BUS_ADDRESS=", "XDG_RUNTIME_DIR=", "SWAYSOCK=", "I3SOCK="}) {
      other = other || entry.rfind(name, 0) == 0;
    }
    if (!other) {
      env.push_back(entry);
    }
  }
  return env;
}

// The first file in folder whose name starts with prefix and does not end with suffixToSkip.
fs::path FindIn(const fs::path& folder, const std::string& prefix, const std::string& skip) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
    const std::string name = entry.path().filename().string();
    if (name.rfind(prefix, 0) == 0 && !name.ends_with(skip)) {
      return entry.path();
    }
  }
  return {};
}

QRect RectOf(const QJsonValue& value) {
  const QJsonObject rect = value.toObject();
  return {rect.value(QLatin1String("x")).toInt(), rect.value(QLatin1String("y")).toInt(),
          rect.value(QLatin1String("width")).toInt(), rect.value(QLatin1String("height")).toInt()};
}

void CollectViews(const QJsonObject& node, bool floating, std::vector<SwayView>& views) {
  if (node.contains(QLatin1String("pid")) && node.contains(QLatin1String("window_rect"))) {
    SwayView view;
    view.id = node.value(QLatin1String("id")).toInt();
    view.name = node.value(QLatin1String("name")).toString();
    view.appId = node.value(QLatin1String("app_id")).toString();
    view.rect = RectOf(node.value(QLatin1String("rect")));
    const QRect inside = RectOf(node.value(QLatin1String("window_rect")));
    view.content = inside.translated(view.rect.topLeft());
    view.focused = node.value(QLatin1String("focused")).toBool();
    view.floating = floating;
    views.push_back(view);
  }
  for (const QJsonValue& child : node.value(QLatin1String("nodes")).toArray()) {
    CollectViews(child.toObject(), floating, views);
  }
  for (const QJsonValue& child : node.value(QLatin1String("floating_nodes")).toArray()) {
    CollectViews(child.toObject(), true, views);
  }
}

}  // namespace

bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) {
      return true;
    }
    std::this_thread::sleep_for(20ms);
  }
  return condition();
}

SessionChild::SessionChild(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env, const fs::path& log,
                           bool unprivileged) {
  // Everything the child needs is made before the fork: after it, only system calls.
  const std::string program = Resolved(argv.front());
  std::vector<std::string> args = argv;
  std::vector<std::string> envCopy = env;
  std::vector<char*> argp;
  for (std::string& a : args) {
    argp.push_back(a.data());
  }
  argp.push_back(nullptr);
  std::vector<char*> envp;
  for (std::string& e : envCopy) {
    envp.push_back(e.data());
  }
  envp.push_back(nullptr);
  const std::string logName = log.string();
  const bool drop = unprivileged && ::geteuid() == 0;
  const pid_t test = ::getpid();
  pid_ = ::fork();
  if (pid_ == 0) {
    // The log is opened with the test's rights, before they are dropped.
    const int input = ::open("/dev/null", O_RDONLY);
    const int output = ::open(logName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (drop && (::setgroups(0, nullptr) != 0 || ::setgid(Nobody) != 0 || ::setuid(Nobody) != 0)) {
      ::_exit(126);
    }
    // A test killed on its time-out leaves no compositor, bus or bar behind. Set after the
    // change of user, which clears it.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != test) {
      ::_exit(125);
    }
    ::dup2(input, 0);
    ::dup2(output, 1);
    ::dup2(output, 2);
    if (!program.empty()) {
      ::execve(program.c_str(), argp.data(), envp.data());
    }
    ::_exit(127);
  }
}

SessionChild::~SessionChild() {
  if (Running()) {
    ::kill(pid_, SIGTERM);
    if (!WaitExit(5s)) {
      ::kill(pid_, SIGKILL);
      (void)WaitExit(5s);
    }
  }
}

bool SessionChild::Running() {
  if (status_ || pid_ <= 0) {
    return false;
  }
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = status;
    return false;
  }
  return true;
}

bool SessionChild::WaitExit(std::chrono::milliseconds limit) {
  return Eventually([this] { return !Running(); }, limit);
}

std::optional<int> SessionChild::ExitCode() const {
  return status_ && WIFEXITED(*status_) ? std::optional<int>(WEXITSTATUS(*status_)) : std::nullopt;
}

bool SwaySession::OnPath(const std::string& program) {
  return !Resolved(program).empty();
}

SwaySession::SwaySession() {
  for (const char* tool : {"sway", "swaymsg", "grim", "wtype", "dbus-daemon"}) {
    if (!OnPath(tool)) {
      problem_ = std::string(tool) +
                 " is not installed; install sway, grim, wtype and dbus (scripts/deps.sh)";
      return;
    }
  }
  char folder[] = "/tmp/orlisk-sway-XXXXXX";
  if (::mkdtemp(folder) == nullptr) {
    problem_ = "cannot make a folder for the session";
    return;
  }
  folder_ = folder;
  const fs::path swayRuntime = folder_ / "sway-runtime";
  const fs::path clientRuntime = folder_ / "client-runtime";
  fs::create_directories(swayRuntime);
  fs::create_directories(clientRuntime);
  // nobody passes through the test's folder to its own runtime folder and reads the config.
  ::chmod(folder_.c_str(), 0711);
  ::chmod(swayRuntime.c_str(), 0700);
  ::chmod(clientRuntime.c_str(), 0700);
  if (::geteuid() == 0 && ::chown(swayRuntime.c_str(), Nobody, Nobody) != 0) {
    problem_ = "cannot hand sway a runtime folder of its user";
    return;
  }
  const fs::path config = folder_ / "sway.conf";
  std::ofstream(config) << "xwayland disable\n"
                        << "output HEADLESS-1 resolution " << OutputWidth << "x" << OutputHeight
                        << "\n";
  ::chmod(config.c_str(), 0644);

  // A bus of the session's own that starts no services: no accessibility bus is launched for
  // the clients, and none outlives the test.
  const fs::path busSocket = folder_ / "bus";
  const fs::path busConfig = folder_ / "bus.conf";
  std::ofstream(busConfig)
      << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
         " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
         "<busconfig><type>session</type><listen>unix:path="
      << busSocket.string()
      << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
         "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
         "<allow own=\"*\"/></policy></busconfig>\n";
  bus_ = std::make_unique<SessionChild>(
      std::vector<std::string>{"dbus-daemon", "--nofork", "--config-file=" + busConfig.string()},
      PlainEnvironment(), folder_ / "bus.log");
  if (!Eventually([&] { return fs::exists(busSocket) || !bus_->Running(); }, Patience) ||
      !bus_->Running()) {
    problem_ = "dbus-daemon did not start: " + ReadWhole(folder_ / "bus.log");
    return;
  }
  busAddress_ = "unix:path=" + busSocket.string();

  // Software rendering on a headless output: no GPU, no seat, no input devices.
  sway_ = std::make_unique<SessionChild>(
      std::vector<std::string>{"sway", "-c", config.string()},
      Merged(PlainEnvironment(),
             {"XDG_RUNTIME_DIR=" + swayRuntime.string(), "WLR_BACKENDS=headless",
              "WLR_LIBINPUT_NO_DEVICES=1", "WLR_RENDERER=pixman"}),
      folder_ / "sway.log", true);
  const bool sockets = Eventually(
      [&] {
        if (!sway_->Running()) {
          return true;
        }
        waylandSocket_ = FindIn(swayRuntime, "wayland-", ".lock");
        ipcSocket_ = FindIn(swayRuntime, "sway-ipc.", ".lock");
        return !waylandSocket_.empty() && !ipcSocket_.empty();
      },
      Patience);
  if (!sockets || !sway_->Running() ||
      !Eventually(
          [&] {
            return Run({"swaymsg", "-t", "get_outputs"}).has_value();
          },
          Patience)) {
    problem_ = "sway could not start headless: " + ReadWhole(folder_ / "sway.log");
    return;
  }
  // A seat without a keyboard has none for its clients: a client binds the keyboard of a tool
  // that types only after the tool has typed and gone, and its keys are lost. A virtual
  // keyboard that only waits gives the seat one for the session; the typing tool's keys then
  // reach the clients through it.
  keyboard_ = Launch({"wtype", "-s", "3600000"}, folder_ / "keyboard.log");
  if (!Eventually(
          [&] {
            const std::optional<std::string> inputs = Run({"swaymsg", "-r", "-t", "get_inputs"});
            return inputs && inputs->find("\"keyboard\"") != std::string::npos;
          },
          Patience)) {
    problem_ = "the seat got no keyboard: " + ReadWhole(folder_ / "keyboard.log");
  }
}

SwaySession::~SwaySession() {
  keyboard_.reset();
  sway_.reset();
  bus_.reset();
  if (!folder_.empty()) {
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
  }
}

std::vector<std::string> SwaySession::ClientEnvironment() const {
  return Merged(PlainEnvironment(),
                {"WAYLAND_DISPLAY=" + waylandSocket_.string(),
                 "XDG_RUNTIME_DIR=" + (folder_ / "client-runtime").string(),
                 "DBUS_SESSION_BUS_ADDRESS=" + busAddress_, "SWAYSOCK=" + ipcSocket_.string(),
                 "QT_QPA_PLATFORM=wayland", "NO_AT_BRIDGE=1"});
}

void SwaySession::BecomeClient() const {
  for (const std::string& entry : ClientEnvironment()) {
    const std::size_t equals = entry.find('=');
    ::setenv(entry.substr(0, equals).c_str(), entry.substr(equals + 1).c_str(), 1);
  }
  for (const char* name : {"DISPLAY", "WAYLAND_SOCKET", "I3SOCK"}) {
    ::unsetenv(name);
  }
}

std::unique_ptr<SessionChild> SwaySession::Launch(const std::vector<std::string>& argv,
                                                  const fs::path& log,
                                                  const std::vector<std::string>& env) {
  return std::make_unique<SessionChild>(argv, Merged(ClientEnvironment(), env), log);
}

std::optional<std::string> SwaySession::Run(const std::vector<std::string>& argv) {
  const fs::path out = folder_ / ("run" + std::to_string(++runs_) + ".out");
  SessionChild tool(argv, ClientEnvironment(), out);
  if (!tool.WaitExit(Patience) || tool.ExitCode() != 0) {
    return std::nullopt;
  }
  return ReadWhole(out);
}

QJsonObject SwaySession::Tree() {
  const std::optional<std::string> tree = Run({"swaymsg", "-r", "-t", "get_tree"});
  return tree ? QJsonDocument::fromJson(QByteArray::fromStdString(*tree)).object() : QJsonObject();
}

std::vector<SwayView> SwaySession::Views() {
  std::vector<SwayView> views;
  CollectViews(Tree(), false, views);
  return views;
}

std::optional<SwayView> SwaySession::View(const QString& name) {
  for (const SwayView& view : Views()) {
    if (view.name == name) {
      return view;
    }
  }
  return std::nullopt;
}

bool SwaySession::Command(const std::string& command) {
  return Run({"swaymsg", command}).has_value();
}

QImage SwaySession::Screenshot() {
  const fs::path file = folder_ / ("screen" + std::to_string(++runs_) + ".png");
  if (!Run({"grim", file.string()})) {
    return {};
  }
  return QImage(QString::fromStdString(file.string()));
}

bool SwaySession::Type(const std::string& text) {
  return Run({"wtype", text}).has_value();
}

}  // namespace orlisk::test
