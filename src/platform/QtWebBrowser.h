#pragma once
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <memory>

#include "platform/Browser.h"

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

  BrowserEvents* events_ = nullptr;
  QPointer<QWidget> host_;
  std::unique_ptr<QWebEngineProfile> profile_;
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
