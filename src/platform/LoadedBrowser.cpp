// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "platform/LoadedBrowser.h"

#include <unistd.h>

#include <filesystem>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QOpenGLContext>
#include <QStringList>
#include <QTimer>

#include "platform/ModulePlaces.h"
#include "platform/QtWebBrowserModule.h"

// Exported by Qt GUI, which keeps the context every later one shares with; Qt WebEngine sets it
// this way too.
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_gl_set_global_share_context(QOpenGLContext* context);
QT_END_NAMESPACE

namespace orlisk {
namespace {

// Beside the program only, or where the build put it when run in the build folder.
QStringList ModuleFiles() {
  QStringList places;
  for (const std::filesystem::path& place : ModulePlaces(ORLISK_BROWSER_MODULE_NAME)) {
    places << QString::fromStdString(place.string());
  }
  return places;
}

// Chromium refuses to run as root with its sandbox and takes the process down with it.
bool SandboxRefusesRoot() {
  if (::geteuid() != 0) {
    return false;
  }
  return !qEnvironmentVariable("QTWEBENGINE_CHROMIUM_FLAGS")
              .contains(QStringLiteral("--no-sandbox")) &&
         qEnvironmentVariable("QTWEBENGINE_DISABLE_SANDBOX") != QStringLiteral("1");
}

QOpenGLContext* sharedContext = nullptr;

void DeleteSharedContext() {
  if (QOpenGLContext::globalShareContext() == sharedContext) {
    qt_gl_set_global_share_context(nullptr);
  }
  delete sharedContext;
  sharedContext = nullptr;
}

// The engine hands its frames to the window through OpenGL contexts that share with one global
// context. Qt makes that context at start-up when Qt::AA_ShareOpenGLContexts is set before the
// application, which would cost every start of the program (some 70 ms and 57 MB with
// Mesa's software renderer) for a browser most starts never open. Made here instead, before the
// engine's module is loaded: the program makes no OpenGL context before the browser, so every
// context made after this shares with it, as the engine needs. Where no OpenGL context can be
// made, the engine draws without one, as it does when Qt could not make it at start-up.
void ShareOpenGLContexts() {
  if (QOpenGLContext::globalShareContext() != nullptr) {
    return;  // made at start-up, or here before
  }
  // Kept even when it could not be made, as Qt keeps its own: the engine asks it whether it
  // is valid.
  sharedContext = new QOpenGLContext;
  sharedContext->create();
  qt_gl_set_global_share_context(sharedContext);
  qAddPostRoutine(DeleteSharedContext);
}

}  // namespace

LoadedBrowser::LoadedBrowser(BrowserLimits limits) : limits_(limits) {}

// The module stays loaded to the end of the process; only the engine goes.
LoadedBrowser::~LoadedBrowser() = default;

void LoadedBrowser::SetEvents(BrowserEvents* events) {
  events_ = events;
  if (engine_ != nullptr) {
    engine_->SetEvents(events);
  }
}

bool LoadedBrowser::Load() {
  if (engine_ != nullptr) {
    return true;
  }
  if (!loadError_.empty()) {
    return false;  // tried once; a missing module stays missing
  }
  if (SandboxRefusesRoot()) {
    loadError_ = "The web browser does not run as root; start Orlisk as a normal user.";
    return false;
  }
  for (const QString& place : ModuleFiles()) {
    if (!QFileInfo::exists(place)) {
      continue;
    }
    ShareOpenGLContexts();
    QLibrary module(place);
    const auto create =
        reinterpret_cast<CreateWebBrowserFunction>(module.resolve(CreateWebBrowserSymbol));
    if (create == nullptr) {
      loadError_ = module.errorString().toStdString();
      return false;
    }
    engine_.reset(create(host_, limits_));
    engine_->SetEvents(events_);
    return true;
  }
  loadError_ =
      "the browser module is missing: " + ModuleFiles().join(QStringLiteral(", ")).toStdString();
  return false;
}

void LoadedBrowser::Create() {
  if (Load()) {
    engine_->Create();
  }
}

void LoadedBrowser::Navigate2(std::string_view address) {
  if (Load()) {
    engine_->Navigate2(address);
    return;
  }
  QTimer::singleShot(0, &pending_, [this, where = std::string(address)] {
    if (events_ != nullptr) {
      PageDocument document;
      document.address = where;
      document.failure = loadError_;
      events_->DocumentComplete(document);
    }
  });
}

void LoadedBrowser::Stop() {
  if (engine_ != nullptr) {
    engine_->Stop();
  }
}

}  // namespace orlisk
