// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The program in a real notification area: an X server (Xvfb) and a tray host (trayer) that
// the test starts itself, the real orlisk, a double-click on its icon by xdotool and the close
// box as a window manager sends it (WM_DELETE_WINDOW).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <thread>
#include <vector>

// Last: Xlib's macros (None, Status, ...) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr auto Patience = 15s;  // for a window to appear or a process to end, under sanitizers

bool OnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string dirs = path != nullptr ? path : "";
  std::size_t start = 0;
  while (start <= dirs.size()) {
    const std::size_t end = std::min(dirs.find(':', start), dirs.size());
    if (::access((dirs.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) {
      return true;
    }
    start = end + 1;
  }
  return false;
}

bool Eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds limit = Patience) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (condition()) {
      return true;
    }
    std::this_thread::sleep_for(50ms);
  }
  return condition();
}

// A child process, ended (SIGTERM, then SIGKILL) when it goes out of scope.
class Child {
 public:
  // outFd, when given, becomes the child's descriptor 3; its output goes to log, or nowhere.
  Child(std::vector<std::string> argv, const std::vector<std::string>& env, int outFd = -1,
        const std::string& log = "/dev/null") {
    std::vector<char*> args;
    for (std::string& a : argv) {
      args.push_back(a.data());
    }
    args.push_back(nullptr);
    std::vector<std::string> envCopy = env;
    std::vector<char*> envp;
    for (std::string& e : envCopy) {
      envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      if (outFd >= 0) {
        ::dup2(outFd, 3);
      }
      const int output = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(output, 1);
      ::dup2(output, 2);
      ::execvpe(args[0], args.data(), envp.data());
      ::_exit(127);
    }
  }
  ~Child() {
    if (Running()) {
      ::kill(pid_, SIGTERM);
      if (!WaitExit(5s)) {
        ::kill(pid_, SIGKILL);
        WaitExit(5s);
      }
    }
  }
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  bool Running() {
    if (status_) {
      return false;
    }
    int status = 0;
    if (::waitpid(pid_, &status, WNOHANG) == pid_) {
      status_ = status;
      return false;
    }
    return true;
  }
  bool WaitExit(std::chrono::milliseconds limit) {
    return Eventually([this] { return !Running(); }, limit);
  }
  std::optional<int> ExitCode() const {
    return status_ && WIFEXITED(*status_) ? std::optional<int>(WEXITSTATUS(*status_))
                                          : std::nullopt;
  }

 private:
  pid_t pid_ = -1;
  std::optional<int> status_;
};

int IgnoreXErrors(Display*, XErrorEvent*) {
  return 0;
}  // windows may vanish while we look

class TrayDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* tool : {"Xvfb", "trayer", "xdotool"}) {
      if (!OnPath(tool)) {
        GTEST_SKIP() << "SKIPPED: " << tool
                     << " is not installed; install xvfb, trayer and xdotool (scripts/deps.sh)";
      }
    }
    char folder[] = "/tmp/orlisk-tray-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    home_ = folder;
    StartXServer();
  }

  void TearDown() override {
    program_.reset();
    trayHost_.reset();
    if (display_ != nullptr) {
      XCloseDisplay(display_);
    }
    xServer_.reset();
    if (!home_.empty()) {
      fs::remove_all(home_);
    }
  }

  // Xvfb picks a free display itself and writes its number to the descriptor it is given, so
  // tests running at the same time never share a server.
  void StartXServer() {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    xServer_ =
        std::make_unique<Child>(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0",
                                                         "640x480x24", "-nolisten", "tcp"},
                                BaseEnvironment(), pipeFds[1]);
    ::close(pipeFds[1]);
    std::string number;
    char c = 0;
    while (::read(pipeFds[0], &c, 1) == 1 && c != '\n') {
      number += c;
    }
    ::close(pipeFds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb gave no display number";
    displayName_ = ":" + number;
    display_ = XOpenDisplay(displayName_.c_str());
    ASSERT_NE(display_, nullptr) << "cannot open " << displayName_;
    XSetErrorHandler(IgnoreXErrors);
  }

  void StartTrayHost() {
    trayHost_ = std::make_unique<Child>(
        std::vector<std::string>{"trayer", "--edge", "bottom", "--align", "right", "--widthtype",
                                 "pixel", "--width", "64", "--height", "32"},
        DisplayEnvironment());
    const Atom selection = XInternAtom(display_, "_NET_SYSTEM_TRAY_S0", False);
    ASSERT_TRUE(Eventually([&] { return XGetSelectionOwner(display_, selection) != None; }))
        << "trayer did not take the tray selection";
  }

  void StartInTray() {
    StartTrayHost();
    StartProgram("YES");
    ASSERT_TRUE(Eventually([this] { return IconShown(); })) << "no icon in the tray";
  }

  void StartProgram(const char* showSysTray) {
    fs::create_directories(home_ / "Orlisk");
    std::ofstream(home_ / "Orlisk" / "Orlisk.conf")
        << "[Configuration]\nComPort=\" 1\"\nShowSysTray=" << showSysTray << "\n";
    std::vector<std::string> env = DisplayEnvironment();
    env.push_back("XDG_CONFIG_HOME=" + home_.string());
    env.push_back("XDG_DATA_HOME=" + home_.string());
    program_ = std::make_unique<Child>(std::vector<std::string>{ORLISK_PROGRAM}, env, -1,
                                       (home_ / "orlisk.log").string());
  }
  // What the program wrote, for a failure's message.
  std::string ProgramOutput() const {
    std::ifstream in(home_ / "orlisk.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  static std::vector<std::string> BaseEnvironment() {
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry = *e;
      // The icon must go to the X tray host, not to a desktop bus of the machine running us.
      if (entry.rfind("DISPLAY=", 0) != 0 && entry.rfind("QT_QPA_PLATFORM=", 0) != 0 &&
          entry.rfind("DBUS_SESSION_BUS_ADDRESS=", 0) != 0) {
        env.push_back(entry);
      }
    }
    return env;
  }
  std::vector<std::string> DisplayEnvironment() const {
    std::vector<std::string> env = BaseEnvironment();
    env.push_back("DISPLAY=" + displayName_);
    env.push_back("QT_QPA_PLATFORM=xcb");
    // A bus that cannot be reached: without any address libdbus would try to launch one, and
    // that attempt leaks a buffer the sanitizer build reports as the program's.
    env.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent/orlisk-no-bus");
    // No OpenGL on this X server: the program's shared context would load Mesa's software
    // driver, whose buffer kept past its unloading the sanitizer build reports as a leak of
    // no known module. The tray needs no OpenGL.
    env.push_back("QT_XCB_GL_INTEGRATION=none");
    return env;
  }

  // The program's main window: a top-level window of its class with its caption.
  Window MainWindow() {
    Window found = None;
    Walk(DefaultRootWindow(display_), 0, [&](Window window, int depth, const std::string& name) {
      if (found == None && depth == 1 && name == "Orlisk (1.5)") {
        found = window;
      }
    });
    return found;
  }
  // The program's icon: a window of its class that another client's window holds.
  Window TrayIcon() {
    Window found = None;
    Walk(DefaultRootWindow(display_), 0, [&](Window window, int depth, const std::string&) {
      if (found == None && depth > 1) {
        found = window;
      }
    });
    return found;
  }
  // Visits every window of the program's class with its depth below the root and its WM_NAME.
  void Walk(Window window, int depth,
            const std::function<void(Window, int, const std::string&)>& visit) {
    XClassHint hint{};
    if (XGetClassHint(display_, window, &hint) != 0) {
      if (hint.res_class != nullptr && std::string(hint.res_class) == "Orlisk") {
        XTextProperty text{};
        std::string name;
        if (XGetWMName(display_, window, &text) != 0 && text.value != nullptr) {
          name.assign(reinterpret_cast<const char*>(text.value), text.nitems);
          XFree(text.value);
        }
        visit(window, depth, name);
      }
      if (hint.res_name != nullptr) {
        XFree(hint.res_name);
      }
      if (hint.res_class != nullptr) {
        XFree(hint.res_class);
      }
    }
    Window root = None;
    Window parent = None;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, window, &root, &parent, &children, &count) != 0) {
      for (unsigned i = 0; i < count; ++i) {
        Walk(children[i], depth + 1, visit);
      }
      if (children != nullptr) {
        XFree(children);
      }
    }
  }
  bool Viewable(Window window) {
    XWindowAttributes attributes{};
    return window != None && XGetWindowAttributes(display_, window, &attributes) != 0 &&
           attributes.map_state == IsViewable;
  }
  // A menu of the program on the screen: a window of its class the window manager never sees.
  Window Popup() {
    Window found = None;
    Walk(DefaultRootWindow(display_), 0, [&](Window window, int depth, const std::string&) {
      XWindowAttributes attributes{};
      if (found == None && depth == 1 && XGetWindowAttributes(display_, window, &attributes) != 0 &&
          attributes.override_redirect != 0 && attributes.map_state == IsViewable) {
        found = window;
      }
    });
    return found;
  }
  bool MainWindowShown() { return Viewable(MainWindow()); }

  // A message of the window manager's protocols, as a window manager sends it.
  bool SendProtocol(Window window, const char* protocol, long timestamp) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(XInternAtom(display_, protocol, False));
    event.xclient.data.l[1] = timestamp;
    event.xclient.data.l[2] = static_cast<long>(window);
    if (window == None || XSendEvent(display_, window, False, NoEventMask, &event) == 0) {
      return false;
    }
    XFlush(display_);
    return true;
  }
  // A round trip through the program's event loop: _NET_WM_PING sent to one of its windows,
  // which the program answers by sending it back to the root window. Whatever the program did
  // before the answer, the X server has seen by the time the answer arrives.
  bool Answers(Window window) {
    const Window root = DefaultRootWindow(display_);
    XSelectInput(display_, root, StructureNotifyMask);
    const long token = ++pings_;  // as the timestamp, which the answer carries back
    if (!SendProtocol(window, "_NET_WM_PING", token)) {
      return false;
    }
    return Eventually([&] {
      XSync(display_, False);
      XEvent answer{};
      while (XCheckTypedWindowEvent(display_, root, ClientMessage, &answer) != 0) {
        if (answer.xclient.data.l[1] == token) {
          return true;
        }
      }
      return false;
    });
  }
  bool IconShown() { return Viewable(TrayIcon()); }

  // What a window manager sends when the user presses the close box.
  void PressCloseBox() {
    const Window window = MainWindow();
    ASSERT_NE(window, None);
    ASSERT_TRUE(SendProtocol(window, "WM_DELETE_WINDOW", CurrentTime));
  }

  void CloseBoxHides() {
    PressCloseBox();
    ASSERT_TRUE(Eventually([this] { return !MainWindowShown(); })) << "close box did not hide";
  }
  void CloseBoxEndsTheProgram() {
    PressCloseBox();
    ASSERT_TRUE(program_->WaitExit(Patience)) << "the close box did not end the program";
    EXPECT_EQ(program_->ExitCode(), 0) << ProgramOutput();
  }

  void Xdotool(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), "xdotool");
    Child tool(std::move(arguments), DisplayEnvironment());
    ASSERT_TRUE(tool.WaitExit(Patience));
    ASSERT_EQ(tool.ExitCode(), 0);
  }
  void ClickIcon(const char* button, const char* times) {
    const Window icon = TrayIcon();
    ASSERT_NE(icon, None);
    Xdotool({"mousemove", "--window", std::to_string(icon), "8", "8", "click", "--repeat", times,
             "--delay", "100", button});
  }
  void DoubleClickShows() {
    ClickIcon("1", "2");
    ASSERT_TRUE(Eventually([this] { return MainWindowShown(); })) << "double-click showed nothing";
  }

  // A click at a point of the main window's area below its menu bar, in twips as the panels
  // are laid out (15 to a pixel). The window is that area's 236 pixels high plus the menu bar.
  void ClickInWindow(int leftTwips, int topTwips) {
    const Window window = MainWindow();
    ASSERT_NE(window, None);
    XWindowAttributes attributes{};
    ASSERT_NE(XGetWindowAttributes(display_, window, &attributes), 0);
    const int menuBar = attributes.height - 236;
    ASSERT_GT(menuBar, 0);
    Xdotool({"mousemove", "--window", std::to_string(window), std::to_string(leftTwips / 15 + 8),
             std::to_string(menuBar + topTwips / 15 + 8), "click", "1"});
  }
  // Orlisk > Configuration: a click opens the first menu, Left comes round to the last one,
  // which opens with its first entry selected. Each key goes once the menu it is for is on
  // the screen: a key sent before its menu opened would be lost.
  void OpenConfiguration() {
    const Window window = MainWindow();
    ASSERT_NE(window, None);
    Xdotool({"mousemove", "--window", std::to_string(window), "12", "6", "click", "1"});
    Window first = None;
    ASSERT_TRUE(Eventually([&] { return (first = Popup()) != None; })) << "no menu opened";
    Xdotool({"key", "Left"});
    ASSERT_TRUE(Eventually([&] {
      const Window popup = Popup();
      return popup != None && popup != first;
    })) << "Left opened no other menu";
    Xdotool({"key", "Return"});
    // The entry's command runs before its menu closes.
    ASSERT_TRUE(Eventually([&] { return Popup() == None; })) << "the menu stayed open";
  }
  // The panel at (120, 120), its "System Tray" frame at (1920, 360), the options in it at
  // (240, 360) and (1440, 360).
  void ClickEnable() { ClickInWindow(120 + 1920 + 240, 120 + 360 + 360); }
  void ClickDisable() { ClickInWindow(120 + 1920 + 1440, 120 + 360 + 360); }
  bool EnableOnConfigurationPanel() {
    OpenConfiguration();
    ClickEnable();
    return Eventually([this] { return IconShown(); });
  }
  std::string StoredOption() const {
    std::ifstream in(home_ / "Orlisk" / "Orlisk.conf");
    std::string line;
    while (std::getline(in, line)) {
      if (line.rfind("ShowSysTray=", 0) == 0) {
        return line.substr(12);
      }
    }
    return "";
  }

  fs::path home_;
  std::string displayName_;
  Display* display_ = nullptr;
  std::unique_ptr<Child> xServer_;
  std::unique_ptr<Child> trayHost_;
  std::unique_ptr<Child> program_;
  long pings_ = 0;
};

TEST_F(TrayDesktopTest, OptionOnStartsInTrayDoubleClickShowsCloseBoxHides) {
  ASSERT_NO_FATAL_FAILURE(StartInTray());
  // Answering from its event loop, the program is past its start, where it shows the window.
  ASSERT_TRUE(Answers(TrayIcon())) << "the program does not answer";
  EXPECT_FALSE(MainWindowShown()) << "the program should start with its icon alone";

  ASSERT_NO_FATAL_FAILURE(DoubleClickShows());

  ASSERT_NO_FATAL_FAILURE(CloseBoxHides());
  // A quit the close box had set off would come before the loop's next events: two answers
  // after it, the loop is still running.
  EXPECT_TRUE(Answers(TrayIcon()) && Answers(MainWindow())) << "the close box ended the program";
  EXPECT_TRUE(program_->Running()) << "the close box ended the program";
  EXPECT_TRUE(IconShown());
}

TEST_F(TrayDesktopTest, IconMenuQuitEndsTheProgram) {
  ASSERT_NO_FATAL_FAILURE(StartInTray());
  ClickIcon("3", "1");
  // The menu opens with nothing selected: Up comes round to its last entry, "Quit".
  ASSERT_TRUE(Eventually([this] { return Popup() != None; })) << "the icon's menu did not open";
  Xdotool({"key", "Up", "Return"});
  ASSERT_TRUE(program_->WaitExit(Patience)) << "Quit did not end the program";
  EXPECT_EQ(program_->ExitCode(), 0) << ProgramOutput();
}

TEST_F(TrayDesktopTest, EnableAndDisableSwitchTheIconAtOnce) {
  StartTrayHost();
  StartProgram("NO");
  ASSERT_TRUE(Eventually([this] { return MainWindowShown(); }));
  EXPECT_FALSE(IconShown());
  ASSERT_TRUE(EnableOnConfigurationPanel()) << "Enable put no icon in the tray";
  // The icon comes at once; the settings file follows when the store writes it out.
  EXPECT_TRUE(Eventually([this] { return StoredOption() == "YES"; })) << StoredOption();

  ASSERT_NO_FATAL_FAILURE(CloseBoxHides());
  ASSERT_NO_FATAL_FAILURE(DoubleClickShows());

  ClickDisable();
  ASSERT_TRUE(Eventually([this] { return !IconShown(); })) << "Disable left the icon";
  EXPECT_TRUE(Eventually([this] { return StoredOption() == "NO"; })) << StoredOption();
  CloseBoxEndsTheProgram();
}

// A program with no icon in the tray: its window shows at the start, and the close box ends it.
struct WindowAloneRow {
  const char* name;
  bool trayHost;
  const char* showSysTray;
  const char* why;  // for a window that did not show
};

void PrintTo(const WindowAloneRow& row, std::ostream* out) {
  *out << row.name;
}

class TrayDesktopWindowAloneTest : public TrayDesktopTest,
                                   public testing::WithParamInterface<WindowAloneRow> {};

TEST_P(TrayDesktopWindowAloneTest, WindowShowsAndCloseBoxEndsTheProgram) {
  const WindowAloneRow& row = GetParam();
  if (row.trayHost) {
    ASSERT_NO_FATAL_FAILURE(StartTrayHost());
  }
  StartProgram(row.showSysTray);
  ASSERT_TRUE(Eventually([this] { return MainWindowShown(); })) << row.why;
  EXPECT_FALSE(IconShown());
  CloseBoxEndsTheProgram();
}

INSTANTIATE_TEST_SUITE_P(
    NoIcon, TrayDesktopWindowAloneTest,
    testing::Values(WindowAloneRow{"option_off", true, "NO", "the window must show"},
                    WindowAloneRow{"option_on_without_tray_host", false, "YES",
                                   "without a tray the window must show"}),
    [](const testing::TestParamInfo<WindowAloneRow>& row) { return std::string(row.param.name); });

}  // namespace
