// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
// Turning a finished page into a memo: straight to the organizer, or into the composer as
// text or HTML; a page that failed to load, or has no body, is never captured.

#include <QString>
#include <string>

#include "app_base/AppServices.h"
#include "app_base/WindowState.h"
#include "link/LinkSessions.h"
#include "link/MemoUpload.h"
#include "platform/Browser.h"

namespace orlisk {

// What a completed document gives a capture: the page, or why there is none.
struct CaptureReading {
  std::string failure;  // empty when the page was read
  std::string title;
  std::string text;
  std::string html;
};
[[nodiscard]] CaptureReading ReadCapture(const PageDocument& document);

// What the web panel offers a capture, read at the moment the page completes.
class CapturePanel {
 public:
  virtual ~CapturePanel() = default;
  virtual void DisableAbort() = 0;
  [[nodiscard]] virtual bool DirectToOrganizer() const = 0;  // "Avigo" chosen
  [[nodiscard]] virtual bool AsHtml() const = 0;             // "as HTML" checked
  // The category a memo goes to; 0 when none is selected.
  [[nodiscard]] virtual int16_t SelectedCategory() const = 0;
  // Fills the composer's title and body and shows the composer, its categories untouched.
  virtual void ShowInComposer(const QString& title, const QString& body) = 0;
};

// What a capture acts through besides its link session: the browser that reads the page.
struct CaptureServices : CommandServices {
  Browser& browser;
};

class PageCapture {
 public:
  // Sends through the link's sessions and memo upload.
  PageCapture(CaptureServices services, LinkSessions& sessions, MemoUpload& upload,
              WindowState& state, CapturePanel& panel);

  // A Fetch && Send: the next top-level completion that is not aborted is its page.
  void NewFetch() { pageTaken_ = false; }
  // The handling of a completed document, in its seven steps. One fetch captures one page:
  // the first completion, whatever page the fetched one forwarded to before it; later loads
  // of the page (a page that reloads itself every second) only show Sending.. and clear it.
  void DocumentComplete(const PageDocument& document);
  // An address that is not loaded at all takes the failure path, saying why.
  void Refuse(const std::string& reason) { Fail(reason); }

 private:
  void SendToOrganizer(const CaptureReading& page);
  void Fail(const std::string& description);

  CaptureServices services_;
  LinkSessions& sessions_;
  MemoUpload& upload_;
  WindowState& state_;
  CapturePanel& panel_;
  bool pageTaken_ = false;
};

}  // namespace orlisk
