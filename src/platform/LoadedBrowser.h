// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#pragma once
#include <QObject>
#include <QPointer>
#include <QWidget>
#include <memory>

#include "platform/Browser.h"

namespace orlisk {

// The program's browser: Qt WebEngine (QtWebBrowser) in a module of its own, loaded the first
// time the browser is needed. Linking Qt WebEngine into the program would cost every start
// some 190 ms and 80 MB of relocated library pages, web panel used or not. The OpenGL context
// the engine shares its frames through is made then too, just before the module is loaded.
//
// The module is looked for in ../lib/orlisk beside the executable; a program the build made
// and that runs where it was made also finds it where the build put it. Never on a path from
// outside. It is not loaded as root unless the engine's
// sandbox has been turned off outside the program: the engine would end the whole process.
// When it cannot be loaded, Create does nothing and a Navigate2 completes, a moment later, as a
// failed load that says why.
class LoadedBrowser : public Browser {
 public:
  explicit LoadedBrowser(BrowserLimits limits = {});
  ~LoadedBrowser() override;
  LoadedBrowser(const LoadedBrowser&) = delete;
  LoadedBrowser& operator=(const LoadedBrowser&) = delete;

  // Where the preview goes once the engine exists.
  void Attach(QWidget* host) { host_ = host; }
  [[nodiscard]] bool Loaded() const { return engine_ != nullptr; }
  // Why the module could not be loaded; empty when it was, or was not tried yet.
  [[nodiscard]] const std::string& LoadError() const { return loadError_; }

  void SetEvents(BrowserEvents* events) override;
  void Create() override;
  void Navigate2(std::string_view address) override;
  void Stop() override;

 private:
  bool Load();

  BrowserLimits limits_;
  QPointer<QWidget> host_;
  BrowserEvents* events_ = nullptr;
  std::unique_ptr<Browser> engine_;
  std::string loadError_;
  QObject pending_;  // owns the queued report of a load that could not start
};

}  // namespace orlisk
