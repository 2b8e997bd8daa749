// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "platform/QtWebBrowser.h"

#include "platform/PageAddress.h"
#include "platform/QtText.h"
#include "platform/QtWebBrowserModule.h"

#include <QUrl>
#include <QVariantMap>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineQuotaRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <chrono>
#include <utility>

namespace orlisk {
namespace {

// Title, body text, body HTML and whether there is a BODY element, from one document in one
// call. A frameset page's body is its FRAMESET element; XHTML names the tag in small letters.
constexpr const char* ReadDocumentScript = R"(
(function () {
  var body = document.body;
  var hasBody = body !== null && body.tagName.toLowerCase() === 'body';
  return {
    title: document.title,
    hasBody: hasBody,
    text: hasBody ? body.innerText : '',
    html: hasBody ? body.innerHTML : ''
  };
})()
)";

std::string Utf8(const QString& text) {
  return text.toUtf8().toStdString();
}

bool IsLocal(const QUrl& url) {
  return url.scheme() == u"file";
}

// Keeps a local page's requests local. The engine's settings already keep its scripts from
// reading other files and from reading answers of other sites, but a request still goes out
// and carries what its address holds; so every request a local document makes, by its
// scripts, its workers or its WebSockets, for anything but a local file is stopped here.
// Navigations are the page's to filter.
class LocalContentGuard : public QWebEngineUrlRequestInterceptor {
 public:
  explicit LocalContentGuard(const QWebEnginePage* page) : page_(page) {}

  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame ||
        IsLocal(info.requestUrl())) {
      return;
    }
    // A worker's or a frame's opaque origin names no scheme; the page it runs in does.
    if (IsLocal(info.firstPartyUrl()) || IsLocal(info.initiator()) || IsLocal(page_->url())) {
      info.block(true);
    }
  }

 private:
  const QWebEnginePage* page_;
};

// A page that may open nothing and ask nothing of the user, and goes only where its
// document may go.
class GuardedPage : public QWebEnginePage {
 public:
  GuardedPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
              setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fullScreenRequested,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::quotaRequested,
            [](QWebEngineQuotaRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fileSystemAccessRequested,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
  }

 protected:
  QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
  QStringList chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) override {
    return {};
  }
  void javaScriptAlert(const QUrl&, const QString&) override {}
  bool javaScriptConfirm(const QUrl&, const QString&) override { return false; }
  bool javaScriptPrompt(const QUrl&, const QString&, const QString&, QString*) override {
    return false;
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int,
                                const QString&) override {}
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    if (type == NavigationTypeTyped && isMainFrame) {
      // The program's own load: Navigate2 has looked at the address already.
      return LoadableScheme(Utf8(url.scheme()));
    }
    const bool allowed =
        NavigationAllowed(Utf8(this->url().scheme()), Utf8(url.scheme()), isMainFrame) &&
        (!IsLocal(url) || LocalFileRefusal(url.toLocalFile().toStdString()).empty());
    if (!allowed && isMainFrame) {
      refusedNavigation = true;
    }
    return allowed;
  }

 public:
  // Set when the page was kept from going somewhere: the engine then ends the page's own
  // load as aborted, although its document stays.
  bool refusedNavigation = false;
};

void Refuse(QWebEngineSettings* settings) {
  settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
  settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
  settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
  settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
  settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
  settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
  settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
  settings->setAttribute(QWebEngineSettings::AllowWindowActivationFromJavaScript, false);
  // A local page reads no other local file and nothing from elsewhere.
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
  settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
}

// How long a failed load waits for the engine's description of the failure.
constexpr std::chrono::milliseconds FailureDescriptionWait{500};
// How long a loaded page may keep its document from being read (a script that never ends
// holds the read as long as it runs).
constexpr std::chrono::seconds ReadLimit{5};

// Why a load failed, as plain text: the engine describes some failures with the markup of
// its own error page, which names the address only once its scripts have filled it in.
std::string FailureReason(const QWebEngineLoadingInfo& info) {
  const QString address = info.url().toString();
  if (info.errorDomain() == QWebEngineLoadingInfo::HttpStatusCodeDomain) {
    return Utf8(
        QStringLiteral("The server answered %1 for %2.").arg(info.errorCode()).arg(address));
  }
  const QString description = info.errorString();
  if (description.isEmpty() || description.contains(u'<') || description.contains(u'>')) {
    return Utf8(
        QStringLiteral("%1 could not be loaded (error %2).").arg(address).arg(info.errorCode()));
  }
  return Utf8(description);
}

}  // namespace

QtWebBrowser::QtWebBrowser() = default;

QtWebBrowser::~QtWebBrowser() {
  // A read still under way may call back while the page goes; it then finds nothing.
  events_ = nullptr;
  alive_.reset();
  context_.reset();
  delete view_.data();
  // The page must go before its interceptor and its profile.
  page_.reset();
  localGuard_.reset();
  profile_.reset();
}

void QtWebBrowser::Create() {
  if (page_ != nullptr) {
    return;
  }
  // A profile without a storage name is off the record.
  profile_ = std::make_unique<QWebEngineProfile>();
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  QObject::connect(profile_.get(), &QWebEngineProfile::downloadRequested,
                   [](QWebEngineDownloadRequest* download) { download->cancel(); });
  Refuse(profile_->settings());
  context_ = std::make_unique<QObject>();
  QObject* context = context_.get();
  failureWait_.setSingleShot(true);
  QObject::connect(&failureWait_, &QTimer::timeout, context, [this] { ReportFailure({}); });

  page_ = std::make_unique<GuardedPage>(profile_.get(), nullptr);
  QWebEnginePage* page = page_.get();
  localGuard_ = std::make_unique<LocalContentGuard>(page);
  page->setUrlRequestInterceptor(localGuard_.get());
  QObject::connect(page, &QWebEnginePage::loadStarted, context, [this] {
    if (failurePending_) {
      ReportFailure({});
    }
    ++loads_;
    if (events_ != nullptr) {
      events_->NavigateStarted();
    }
  });
  QObject::connect(page, &QWebEnginePage::loadProgress, context, [this](int percent) {
    if (events_ != nullptr) {
      events_->ProgressChange(percent, 100);
    }
  });
  QObject::connect(
      page, &QWebEnginePage::loadingChanged, context, [this](const QWebEngineLoadingInfo& info) {
        if (failurePending_ && (info.status() == QWebEngineLoadingInfo::LoadFailedStatus ||
                                info.status() == QWebEngineLoadingInfo::LoadStoppedStatus)) {
          ReportFailure(FailureReason(info));
        }
      });
  QObject::connect(page, &QWebEnginePage::loadFinished, context, [this](bool ok) { Finished(ok); });

  if (host_ != nullptr) {
    view_ = new QWebEngineView(host_);
    view_->setPage(page);
    view_->setGeometry(host_->rect());
    view_->setToolTip(host_->toolTip());
    view_->show();
  }
}

void QtWebBrowser::Navigate2(std::string_view address) {
  Create();
  const QUrl url(FromUtf8(address));
  if (!LoadableScheme(Utf8(url.scheme()))) {
    RefuseLoad(std::string(address), UnloadableAddressReason);
    return;
  }
  if (IsLocal(url)) {
    if (std::string refusal = LocalFileRefusal(url.toLocalFile().toStdString()); !refusal.empty()) {
      RefuseLoad(std::string(address), std::move(refusal));
      return;
    }
  }
  page_->load(url);
}

void QtWebBrowser::RefuseLoad(const std::string& address, std::string reason) {
  // What was loading is not this address's load.
  Stop();
  PageDocument document;
  document.address = address;
  document.failure = std::move(reason);
  QTimer::singleShot(0, context_.get(), [this, document] {
    if (events_ != nullptr) {
      events_->DocumentComplete(document);
    }
  });
}

void QtWebBrowser::Stop() {
  if (page_ != nullptr) {
    page_->triggerAction(QWebEnginePage::Stop);
  }
}

void QtWebBrowser::ReportFailure(std::string description) {
  failurePending_ = false;
  failureWait_.stop();
  PageDocument document;
  document.address = Utf8(page_->url().toString());
  document.failure = description.empty() ? "The page could not be loaded." : std::move(description);
  if (events_ != nullptr) {
    events_->DocumentComplete(document);
  }
}

void QtWebBrowser::Finished(bool ok) {
  auto* page = static_cast<GuardedPage*>(page_.get());
  const bool refused = std::exchange(page->refusedNavigation, false);
  if (!ok && !refused) {
    // The engine says why only in the loadingChanged that follows loadFinished.
    failurePending_ = true;
    failureWait_.start(FailureDescriptionWait);
    return;
  }
  const uint64_t load = loads_;
  // Answered, or given up: whichever comes first reports, the other does nothing.
  auto done = std::make_shared<bool>(false);
  QTimer::singleShot(ReadLimit, context_.get(), [this, done] {
    if (*done) {
      return;
    }
    *done = true;
    PageDocument document;
    document.address = Utf8(page_->url().toString());
    document.failure = "The page did not let its document be read within 5 seconds of loading.";
    if (events_ != nullptr) {
      events_->DocumentComplete(document);
    }
  });
  page_->runJavaScript(
      QString::fromLatin1(ReadDocumentScript), QWebEngineScript::ApplicationWorld,
      [this, load, done, alive = std::weak_ptr<int>(alive_)](const QVariant& result) {
        if (alive.expired() || page_ == nullptr || *done) {
          return;
        }
        *done = true;
        PageDocument document;
        document.address = Utf8(page_->url().toString());
        const QVariantMap read = result.toMap();
        if (!read.contains(QStringLiteral("hasBody"))) {
          document.failure = load == loads_ ? "The page's document could not be read."
                                            : "The page was left before it could be read.";
        } else {
          document.hasBody = read.value(QStringLiteral("hasBody")).toBool();
          document.title = Utf8(read.value(QStringLiteral("title")).toString());
          document.bodyText = Utf8(read.value(QStringLiteral("text")).toString());
          document.bodyHtml = Utf8(read.value(QStringLiteral("html")).toString());
        }
        if (events_ != nullptr) {
          events_->DocumentComplete(document);
        }
      });
}

}  // namespace orlisk

extern "C" Q_DECL_EXPORT orlisk::Browser* orlisk_create_web_browser(QWidget* host) {
  auto* browser = new orlisk::QtWebBrowser;
  browser->Attach(host);
  return browser;
}
