// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/Browser.h"

class QWebEngineProfile;
class QWebEnginePage;
class QWebEngineUrlRequestInterceptor;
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
// reaches nothing beyond local files: no request, WebSocket, worker or navigation of its goes
// out.
//
// Only top-level loads are reported: the engine's loadFinished concerns the main frame, and
// a frame inside the page finishes within its page's load.
class QtWebBrowser : public Browser {
 public:
  QtWebBrowser();
  ~QtWebBrowser() override;
  QtWebBrowser(const QtWebBrowser&) = delete;
  QtWebBrowser& operator=(const QtWebBrowser&) = delete;

  // Where the preview goes once the engine exists.
  void Attach(QWidget* host) { host_ = host; }
  [[nodiscard]] bool Created() const { return page_ != nullptr; }

  void SetEvents(BrowserEvents* events) override { events_ = events; }
  void Create() override;
  void Navigate2(std::string_view address) override;
  void Stop() override;

 private:
  void Finished(bool ok);
  void ReportFailure(std::string description);
  // Completes, after the call that asked, as a load of address that failed for reason.
  void RefuseLoad(const std::string& address, std::string reason);

  BrowserEvents* events_ = nullptr;
  QPointer<QWidget> host_;
  // Context of every connection and timer: it goes first, so that nothing reaches a browser
  // that is being taken apart.
  std::unique_ptr<QObject> context_;
  // A document read answers through a callback the engine may call at any time, also while
  // the page is being destroyed: the callback does nothing once this token is gone.
  std::shared_ptr<int> alive_ = std::make_shared<int>(0);
  std::unique_ptr<QWebEngineProfile> profile_;
  std::unique_ptr<QWebEngineUrlRequestInterceptor> localGuard_;
  std::unique_ptr<QWebEnginePage> page_;
  QPointer<QWebEngineView> view_;
  // A failed load is reported once the engine has described the failure, which it does
  // after loadFinished, or when failureWait_ runs out.
  bool failurePending_ = false;
  QTimer failureWait_;
  // Counts loads, so that a read that comes back after the next load began is not mistaken
  // for it.
  uint64_t loads_ = 0;
};

}  // namespace orlisk
