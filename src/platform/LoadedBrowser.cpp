#include "platform/LoadedBrowser.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLibrary>
#include <QStringList>

#include "platform/QtWebBrowserModule.h"

namespace orlisk {
namespace {

QStringList ModulePlaces() {
  return {QStringLiteral(ORLISK_BROWSER_MODULE),
          QCoreApplication::applicationDirPath() + QStringLiteral("/../lib/orlisk/") +
              QFileInfo(QStringLiteral(ORLISK_BROWSER_MODULE)).fileName()};
}

}  // namespace

LoadedBrowser::LoadedBrowser() = default;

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
  for (const QString& place : ModulePlaces()) {
    if (!QFileInfo::exists(place)) {
      continue;
    }
    QLibrary module(place);
    const auto create =
        reinterpret_cast<CreateWebBrowserFunction>(module.resolve(CreateWebBrowserSymbol));
    if (create == nullptr) {
      loadError_ = module.errorString().toStdString();
      return false;
    }
    engine_.reset(create(host_));
    engine_->SetEvents(events_);
    return true;
  }
  loadError_ =
      "the browser module is missing: " + ModulePlaces().join(QStringLiteral(", ")).toStdString();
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
  }
}

void LoadedBrowser::Stop() {
  if (engine_ != nullptr) {
    engine_->Stop();
  }
}

}  // namespace orlisk
