// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <functional>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "platform/Browser.h"
#include "platform/CallRunner.h"
#include "platform/FileDialog.h"
#include "platform/MessageSink.h"
#include "platform/Pointer.h"
#include "platform/Printer.h"
#include "platform/Progress.h"
#include "platform/SettingsStore.h"
#include "platform/StatusLine.h"
#include "platform/TrayShell.h"
#include "platform/WordApplication.h"
#include "support/Journal.h"

namespace orlisk::test {

class RecordingMessageSink : public MessageSink {
 public:
  explicit RecordingMessageSink(Journal& journal) : journal_(journal) {}
  using MessageSink::ShowMessage;
  // "message: text", and " | detail" after it when there is one.
  void ShowMessage(std::string_view text, std::string_view detail) override {
    Show(nullptr, text, detail);
  }
  // "question: text"; answered with answer.
  bool AskYesNo(std::string_view question) override { return Ask(nullptr, question); }
  // Another window's messages, journaled as this sink's; owners says whose each one is.
  std::unique_ptr<MessageSink> For(QWidget& window) override {
    return std::make_unique<Owned>(*this, window);
  }
  // Runs while a message is "open": a modal box runs the event loop, so events such as a
  // finished page can arrive there.
  std::function<void(std::string_view text)> whileShown;
  bool answer = true;  // to the next questions
  // The window of each message and question in turn: the one a sink made by For is for, or
  // nullptr for this sink's own.
  std::vector<const QWidget*> owners;

 private:
  class Owned : public MessageSink {
   public:
    Owned(RecordingMessageSink& sink, QWidget& window) : sink_(sink), window_(window) {}
    using MessageSink::ShowMessage;
    void ShowMessage(std::string_view text, std::string_view detail) override {
      sink_.Show(&window_, text, detail);
    }
    bool AskYesNo(std::string_view question) override { return sink_.Ask(&window_, question); }

   private:
    RecordingMessageSink& sink_;
    QWidget& window_;
  };

  void Show(const QWidget* owner, std::string_view text, std::string_view detail) {
    owners.push_back(owner);
    std::string entry = "message: " + std::string(text);
    if (!detail.empty()) {
      entry += " | " + std::string(detail);
    }
    journal_.Add(std::move(entry));
    if (whileShown) {
      whileShown(text);
    }
  }
  bool Ask(const QWidget* owner, std::string_view question) {
    owners.push_back(owner);
    journal_.Add("question: " + std::string(question));
    return answer;
  }

  Journal& journal_;
};

class RecordingPointer : public Pointer {
 public:
  explicit RecordingPointer(Journal& journal) : journal_(journal) {}
  void SetBusy() override {
    busy = true;
    journal_.Add("pointer: busy");
  }
  void SetDefault() override {
    busy = false;
    journal_.Add("pointer: default");
  }
  bool busy = false;

 private:
  Journal& journal_;
};

class RecordingStatusLine : public StatusLine {
 public:
  explicit RecordingStatusLine(Journal& journal) : journal_(journal) {}
  void SetText(std::string_view line) override {
    text = line;
    journal_.Add("status: '" + std::string(line) + "'");
  }
  // Not journaled, as painting changes no text: each text put on screen at once, with the
  // number of journal entries before it ("' Sending memo' after 2").
  void ShowNow() override {
    shown.push_back("'" + text + "' after " + std::to_string(journal_.entries.size()));
  }
  std::string text;
  std::vector<std::string> shown;

 private:
  Journal& journal_;
};

// Settings in memory, keyed "application/section/key".
class MemorySettingsStore : public SettingsStore {
 public:
  [[nodiscard]] std::string Read(std::string_view application, std::string_view section,
                                 std::string_view key) const override {
    const auto it = values.find(Path(application, section, key));
    return it == values.end() ? std::string() : it->second;
  }
  void Write(std::string_view application, std::string_view section, std::string_view key,
             std::string_view value) override {
    values[Path(application, section, key)] = std::string(value);
  }
  void Remove(std::string_view application, std::string_view section,
              std::string_view key) override {
    values.erase(Path(application, section, key));
  }
  [[nodiscard]] std::string ReadFailure(std::string_view) const override { return readFailure; }
  static std::string Path(std::string_view application, std::string_view section,
                          std::string_view key) {
    return std::string(application) + "/" + std::string(section) + "/" + std::string(key);
  }
  std::map<std::string, std::string> values;
  std::string readFailure;  // what ReadFailure reports
};

// A dialog that "shows" by recording the filter and reporting the next name a test gave it.
class RecordingFileDialog : public FileDialog {
 public:
  explicit RecordingFileDialog(Journal& journal) : journal_(journal) {}
  void SetFilter(std::string_view filter) override {
    journal_.Add("dialog filter: " + std::string(filter));
  }
  void ShowOpen() override {
    journal_.Add("dialog: show");
    fileName = nextChoice;
  }
  void ShowFolder() override {
    journal_.Add("dialog: show folders");
    fileName = nextChoice;
  }
  [[nodiscard]] std::string FileName() const override { return fileName; }
  std::string nextChoice;  // what the user picks at the next ShowOpen or ShowFolder; empty cancels
  std::string fileName;

 private:
  Journal& journal_;
};

// The word processor as the program has it, each call recorded ("word: open NAME"). The
// reading itself is the real one given; closeFails makes Close fail as a broken Word would, and
// outOfMemory makes MainText throw std::bad_alloc as a text too large for the memory left would.
class RecordingWordApplication : public WordApplication {
 public:
  RecordingWordApplication(Journal& journal, WordApplication& real)
      : journal_(journal), real_(real) {}
  Status Start() override { return Record("word: start", real_.Start()); }
  Status Open(std::string_view fileName) override {
    return Record("word: open " + std::string(fileName), real_.Open(fileName));
  }
  Result<std::u16string> MainText() override {
    if (outOfMemory) {
      journal_.Add("word: main text (out of memory)");
      throw std::bad_alloc();
    }
    return Record("word: main text", real_.MainText());
  }
  Status Close() override {
    return Record("word: close",
                  closeFails ? Status(Failure{ErrorKind::Unreadable, "Word stopped responding."})
                             : real_.Close());
  }
  Status Quit() override { return Record("word: quit", real_.Quit()); }
  void Release() override {
    journal_.Add("word: release");
    real_.Release();
  }
  bool closeFails = false;
  bool outOfMemory = false;

 private:
  template <typename R>
  R Record(std::string entry, R result) {
    journal_.Add(result.Ok() ? std::move(entry) : std::move(entry) + " (failed)");
    return result;
  }
  Journal& journal_;
  WordApplication& real_;
};

// A browser that records what it was told; a test plays the engine's part by delivering
// progress and completed documents through the events it was given.
class RecordingBrowser : public Browser {
 public:
  explicit RecordingBrowser(Journal& journal) : journal_(journal) {}
  void SetEvents(BrowserEvents* listener) override { events = listener; }
  void Create() override { journal_.Add("browser: create"); }
  void Navigate2(std::string_view address) override {
    journal_.Add("browser: navigate '" + std::string(address) + "'");
  }
  void Stop() override { journal_.Add("browser: stop"); }

  void Progress(int32_t progress, int32_t progressMax) const {
    events->ProgressChange(progress, progressMax);
  }
  void Complete(const PageDocument& document) const { events->DocumentComplete(document); }

  BrowserEvents* events = nullptr;

 private:
  Journal& journal_;
};

// A printer that records each call as "printer: ..." and can fail from a given call on.
class RecordingPrinter : public Printer {
 public:
  explicit RecordingPrinter(Journal& journal) : journal_(journal) {}
  [[nodiscard]] bool MoveOrigin(int x, int y) override {
    return Record("origin " + std::to_string(x) + ", " + std::to_string(y));
  }
  [[nodiscard]] bool SetPosition(int x, int y) override {
    return Record("position " + std::to_string(x) + ", " + std::to_string(y));
  }
  [[nodiscard]] bool PrintLine(std::string_view text) override {
    return Record("line '" + std::string(text) + "'");
  }
  [[nodiscard]] bool EndDocument() override { return Record("end"); }

  // The 1-based call from which every call fails ("no printer": 1); 0 never fails.
  int failFromCall = 0;

 private:
  bool Record(const std::string& call) {
    ++calls_;
    const bool ok = failFromCall == 0 || calls_ < failFromCall;
    journal_.Add("printer: " + call + (ok ? "" : " (failed)"));
    return ok;
  }
  Journal& journal_;
  int calls_ = 0;
};

// Reports kept in a list of their own ("start 3", "step 1", "finish"), so the order tests of
// the journal stay as they are.
class RecordingProgress : public Progress {
 public:
  void Start(int total) override { reports.push_back("start " + std::to_string(total)); }
  void Step(int done) override { reports.push_back("step " + std::to_string(done)); }
  void Finish() override { reports.push_back("finish"); }
  std::vector<std::string> reports;
};

// Runs every call at once on the calling thread, counting them; refuses them all when told.
class DirectCallRunner : public CallRunner {
 public:
  [[nodiscard]] bool Run(const std::function<void()>& call) override {
    if (refuse) {
      return false;
    }
    ++calls;
    call();
    return true;
  }
  bool refuse = false;
  int calls = 0;
};

// A notification area that records every request, keeps the icons it was asked to show, and
// lets a test act on an icon as a user would, through the window procedure in place.
class RecordingTrayShell : public TrayShell {
 public:
  struct Request {
    uint32_t message;
    NotifyIconRecord record;
  };
  struct ShownIcon {
    uint32_t callbackMessage = 0;
    uint32_t icon = 0;
    std::string tip;  // the 8-bit bytes before the zero
  };

  explicit RecordingTrayShell(Journal& journal) : journal_(journal) {}

  // "tray: add|modify|delete flags F[ callback C][ icon H][ tip 'T']".
  bool NotifyIcon(uint32_t message, const NotifyIconRecord& record) override {
    requests.push_back({message, record});
    const NotifyIconData data = DecodeNotifyIconData(record);
    const char* names[] = {"add", "modify", "delete"};
    std::string entry = std::string("tray: ") + (message < 3 ? names[message] : "?") + " flags " +
                        std::to_string(data.uFlags);
    const std::string tip = TipOf(data);
    if ((data.uFlags & NifMessage) != 0) {
      entry += " callback " + std::to_string(data.uCallbackMessage);
    }
    if ((data.uFlags & NifIcon) != 0) {
      entry += " icon " + std::to_string(data.hIcon);
    }
    if ((data.uFlags & NifTip) != 0) {
      entry += " tip '" + tip + "'";
    }
    journal_.Add(std::move(entry));

    const std::pair key{data.hWnd, data.uID};
    if (message == NimDelete) {
      return shown.erase(key) == 1;
    }
    if ((message == NimAdd) == (shown.count(key) == 1)) {
      return false;
    }
    ShownIcon& icon = shown[key];
    if ((data.uFlags & NifMessage) != 0) {
      icon.callbackMessage = data.uCallbackMessage;
    }
    if ((data.uFlags & NifIcon) != 0) {
      icon.icon = data.hIcon;
    }
    if ((data.uFlags & NifTip) != 0) {
      icon.tip = tip;
    }
    return true;
  }
  [[nodiscard]] bool Available() const override { return available; }
  [[nodiscard]] uint32_t LoadIcon(std::string_view image) override {
    auto [it, added] = iconHandles.emplace(std::string(image), iconHandles.size() + 100);
    return it->second;
  }
  void SetMenu(std::vector<TrayMenuEntry> entries) override { menu = std::move(entries); }

  // A mouse message on every shown icon, as the shell sends it to the icon's window.
  void Deliver(uint32_t mouseMessage) {
    const auto icons = shown;
    for (const auto& [key, icon] : icons) {
      SendMessage(key.first, icon.callbackMessage, key.second, static_cast<int32_t>(mouseMessage));
    }
  }
  // A menu entry chosen by its text.
  void Choose(std::string_view text) {
    for (const TrayMenuEntry& entry : menu) {
      if (entry.text == text) {
        entry.chosen();
      }
    }
  }
  static std::string TipOf(const NotifyIconData& data) {
    const auto* begin = reinterpret_cast<const char*>(data.szTip.data());
    std::string tip(begin, data.szTip.size());
    return tip.substr(0, tip.find('\0'));
  }

  bool available = true;
  std::vector<Request> requests;
  std::map<std::pair<WindowHandle, uint32_t>, ShownIcon> shown;
  std::map<std::string, uint32_t, std::less<>> iconHandles;
  std::vector<TrayMenuEntry> menu;

 private:
  Journal& journal_;
};

}  // namespace orlisk::test
