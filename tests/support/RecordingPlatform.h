#pragma once
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/Browser.h"
#include "platform/FileDialog.h"
#include "platform/MessageSink.h"
#include "platform/Pointer.h"
#include "platform/Printer.h"
#include "platform/SettingsStore.h"
#include "platform/StatusLine.h"
#include "support/Journal.h"

namespace orlisk::test {

class RecordingMessageSink : public MessageSink {
 public:
  explicit RecordingMessageSink(Journal& journal) : journal_(journal) {}
  using MessageSink::ShowMessage;
  // "message: text", and " | detail" after it when there is one.
  void ShowMessage(std::string_view text, std::string_view detail) override {
    std::string entry = "message: " + std::string(text);
    if (!detail.empty()) {
      entry += " | " + std::string(detail);
    }
    journal_.Add(std::move(entry));
    if (whileShown) {
      whileShown(text);
    }
  }
  // Runs while a message is "open": a modal box runs the event loop, so events such as a
  // finished page can arrive there.
  std::function<void(std::string_view text)> whileShown;

 private:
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
  void SetText(std::string_view text) override {
    this->text = text;
    journal_.Add("status: '" + std::string(text) + "'");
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
  static std::string Path(std::string_view application, std::string_view section,
                          std::string_view key) {
    return std::string(application) + "/" + std::string(section) + "/" + std::string(key);
  }
  std::map<std::string, std::string> values;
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
  [[nodiscard]] std::string FileName() const override { return fileName; }
  std::string nextChoice;  // what the user picks at the next ShowOpen; empty cancels
  std::string fileName;

 private:
  Journal& journal_;
};

// A browser that records what it was told; a test plays the engine's part by delivering
// progress and completed documents through the events it was given.
class RecordingBrowser : public Browser {
 public:
  explicit RecordingBrowser(Journal& journal) : journal_(journal) {}
  void SetEvents(BrowserEvents* events) override { this->events = events; }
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

}  // namespace orlisk::test
