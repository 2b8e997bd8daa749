// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>
#include <string>
#include <vector>

#include "platform/Browser.h"

class QUrl;
class QWebEngineProfile;
class QWebEnginePage;
class QWebEngineView;

namespace orlisk {

// Qt WebEngine, created the first time it is needed: an off-the-record profile (cookies,
// cache and history stay in memory), every download cancelled, no new windows or pop-ups,
// every permission request (camera, microphone, location, notifications, screen capture,
// clipboard, full screen, storage quota, file system) denied, no dialogs raised by the page.
// With a host widget it shows a miniature preview filling the host; without one it loads
// pages unseen.
//
// Only http, https and regular local files are loaded; anything else completes at once as a
// failed load that says why. A local page runs its own scripts but reads no other file and
// reaches nothing beyond local files: no request, WebSocket, worker, peer connection or
// navigation of its goes out. It may go on to itself with another query and to the other
// .htm and .html pages of its own folder, which the browser then loads in its stead as part of
// the same fetch; it goes nowhere else.
//
// Each Navigate2 is a fetch of its own in a page of its own: what the page of an earlier fetch
// still does (reloading itself, say) neither reaches nor delays the next. A fetch ends within
// its limits; one that outlasts them, or is stopped before it completed, takes its page with
// it, scripts and all.
//
// Only top-level loads are reported: the engine's loadFinished concerns the main frame, and
// a frame inside the page finishes within its page's load.
class QtWebBrowser : public Browser {
 public:
  explicit QtWebBrowser(BrowserLimits limits = {});
  ~QtWebBrowser() override;
  QtWebBrowser(const QtWebBrowser&) = delete;
  QtWebBrowser& operator=(const QtWebBrowser&) = delete;

  // Where the preview goes once the engine exists.
  void Attach(QWidget* host) { host_ = host; }
  [[nodiscard]] bool Created() const { return page_ != nullptr; }

  void SetEvents(BrowserEvents* events) override { events_ = events; }
  void Create() override;
  void Navigate2(std::string_view address) override;
  // A fetch that has not completed yet ends for good: its page goes, and the fetch completes
  // as stopped. Otherwise only the page's load in progress, if any, is stopped.
  void Stop() override;

 private:
  // A fresh page in place of the one there is, which goes with everything it runs.
  void NewPage();
  void Finished(bool ok);
  void ReportFailure(std::string description);
  // What a local page's refused navigation leads to, once the engine is out of its call.
  void LocalNavigation(QWebEnginePage* page);
  // Ends the current fetch: its page goes, and it completes as a failure for reason.
  void EndFetch(std::string reason);
  // Tells the events of a completion; the first one of a fetch ends it.
  void Complete(const PageDocument& document);
  // Completes, after the call that asked, as a load of address that failed for reason.
  void RefuseLoad(const std::string& address, std::string reason);

  BrowserLimits limits_;
  BrowserEvents* events_ = nullptr;
  QPointer<QWidget> host_;
  // Context of every connection and timer: it goes first, so that nothing reaches a browser
  // that is being taken apart.
  std::unique_ptr<QObject> context_;
  // A document read answers through a callback the engine may call at any time, also while
  // the page is being destroyed: the callback does nothing once this token is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::unique_ptr<QWebEngineProfile> profile_;
  std::unique_ptr<QWebEnginePage> page_;
  // Pages replaced while one of their own calls may still be under way; they go a moment
  // later, and at the latest with the browser, before the profile.
  std::vector<QPointer<QWebEnginePage>> leftPages_;
  // Whether page_ has been given anything to load; which page it is, counted, so that a read
  // or timer of a page that went is not taken for the one there is.
  bool pageUsed_ = false;
  uint64_t pageNumber_ = 0;
  QPointer<QWebEngineView> view_;
  // The fetch under way: counted, so that what an earlier one left pending (a read, a timer)
  // is not taken for it. It is open until its first completion.
  uint64_t fetch_ = 0;
  bool fetchOpen_ = false;
  std::string fetchAddress_;
  // Runs from Navigate2 to the end of the fetch's load.
  QTimer loadLimit_;
  // A failed load is reported once the engine has described the failure, which it does
  // after loadFinished, or when failureWait_ runs out.
  bool failurePending_ = false;
  QTimer failureWait_;
  // Counts loads, so that a read that comes back after the next load began is not mistaken
  // for it.
  uint64_t loads_ = 0;
};

}  // namespace orlisk
