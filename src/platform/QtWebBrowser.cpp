// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

#include "platform/QtWebBrowser.h"

#include "platform/PageAddress.h"
#include "platform/QtText.h"
#include "platform/QtWebBrowserModule.h"

#include <QDir>
#include <QFileInfo>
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
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>
#include <chrono>
#include <functional>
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

// Takes WebRTC from local content, in every frame, before any script of the document runs;
// the engine keeps WebRTC from sending datagrams, but a peer connection can still reach a
// TURN server over TCP, past the request filter, carrying what the page puts into it. A frame
// counts as local when it is a file, or an inline or empty document whose page is, or one
// whose page it may not look at. An empty frame the page makes gets no document of its own
// before the page reaches into it, so a frame's window is cleared too when the page takes it.
constexpr const char* NoLocalWebRtcScript = R"(
(function () {
  var local = true;
  try {
    for (var w = window, i = 0; i < 64; ++i, w = w.parent) {
      var scheme = w.location.protocol;
      if (scheme === 'file:') {
        break;
      }
      if (scheme !== 'about:' && scheme !== 'data:' && scheme !== 'blob:') {
        local = false;
        break;
      }
      if (w.parent === w) {
        break;
      }
    }
  } catch (e) {
  }
  if (!local) {
    return;
  }
  function clear(w) {
    Object.getOwnPropertyNames(w).forEach(function (name) {
      if (/^(webkit)?RTC/.test(name)) {
        delete w[name];
      }
    });
    ['HTMLIFrameElement', 'HTMLFrameElement', 'HTMLObjectElement'].forEach(function (type) {
      var prototype = w[type] && w[type].prototype;
      ['contentWindow', 'contentDocument'].forEach(function (name) {
        var property = prototype && Object.getOwnPropertyDescriptor(prototype, name);
        if (!property || !property.get || property.get.cleared) {
          return;
        }
        var get = property.get;
        var cleared = function () {
          var value = get.call(this);
          try {
            var inner = name === 'contentWindow' ? value : value && value.defaultView;
            if (inner) {
              clear(inner);
            }
          } catch (e) {
          }
          return value;
        };
        cleared.cleared = true;
        Object.defineProperty(prototype, name,
                              {configurable: true, enumerable: property.enumerable, get: cleared});
      });
    });
  }
  clear(window);
})();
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
  // A child of its page, so that it goes after the page has let it go.
  explicit LocalContentGuard(QWebEnginePage* page)
      : QWebEngineUrlRequestInterceptor(page), page_(page) {}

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

// Where a local page may go on to: itself with another query or fragment, or another .htm or
// .html page in its own folder.
bool BesideLocalPage(const QUrl& from, const QUrl& to) {
  const QFileInfo page(QDir::cleanPath(from.toLocalFile()));
  const QFileInfo target(QDir::cleanPath(to.toLocalFile()));
  if (target.filePath() == page.filePath()) {
    return true;
  }
  const QString suffix = target.suffix().toLower();
  return target.path() == page.path() && (suffix == u"htm" || suffix == u"html");
}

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
    if (isMainFrame && IsLocal(this->url()) && IsLocal(url)) {
      // The engine keeps one local document from opening another; the browser loads it in
      // the page's stead when it is one of the pages beside this one.
      refusedNavigation = true;
      if (BesideLocalPage(this->url(), url)) {
        forwardTo = url;
      } else {
        refusal = Utf8(QStringLiteral("A local page goes on only to the pages in its own folder, "
                                      "not to %1.")
                           .arg(url.toString()));
      }
      if (localNavigation) {
        QTimer::singleShot(0, this, [this] { localNavigation(this); });
      }
      return false;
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
  // A local page's navigation the browser is to load instead (valid until it is asked for),
  // or why it was refused (until that is reported).
  QUrl forwardTo;
  std::string refusal;
  // Called, after the engine's call, for every local navigation refused.
  std::function<void(QWebEnginePage*)> localNavigation;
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
// A limit in whole seconds, as the failures name it.
QString Seconds(std::chrono::milliseconds limit) {
  return QString::number(std::chrono::duration_cast<std::chrono::seconds>(limit).count());
}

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

QtWebBrowser::QtWebBrowser(BrowserLimits limits) : limits_(limits) {}

QtWebBrowser::~QtWebBrowser() {
  // A read still under way may call back while the page goes; it then finds nothing.
  events_ = nullptr;
  alive_.reset();
  context_.reset();
  delete view_.data();
  // The pages must go before their profile.
  page_.reset();
  for (const QPointer<QWebEnginePage>& page : leftPages_) {
    delete page.data();
  }
  profile_.reset();
}

void QtWebBrowser::Create() {
  if (page_ != nullptr) {
    return;
  }
  // The engine takes its switches from the environment when its first profile is made; the
  // last of a switch given twice counts.
  // WebRTC sends no datagrams, and so no STUN or TURN request, whatever the page does.
  const QByteArray noWebRtcUdp = "--force-webrtc-ip-handling-policy=disable_non_proxied_udp";
  QByteArray switches = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!switches.endsWith(noWebRtcUdp)) {
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", (switches + ' ' + noWebRtcUdp).trimmed());
  }
  // A profile without a storage name is off the record.
  profile_ = std::make_unique<QWebEngineProfile>();
  profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
  profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
  QObject::connect(profile_.get(), &QWebEngineProfile::downloadRequested,
                   [](QWebEngineDownloadRequest* download) { download->cancel(); });
  Refuse(profile_->settings());
  QWebEngineScript noWebRtc;
  noWebRtc.setName(QStringLiteral("orlisk-no-local-webrtc"));
  noWebRtc.setSourceCode(QString::fromLatin1(NoLocalWebRtcScript));
  noWebRtc.setInjectionPoint(QWebEngineScript::DocumentCreation);
  noWebRtc.setWorldId(QWebEngineScript::MainWorld);
  noWebRtc.setRunsOnSubFrames(true);
  profile_->scripts()->insert(noWebRtc);
  context_ = std::make_unique<QObject>();
  QObject* context = context_.get();
  failureWait_.setSingleShot(true);
  QObject::connect(&failureWait_, &QTimer::timeout, context, [this] { ReportFailure({}); });
  loadLimit_.setSingleShot(true);
  QObject::connect(&loadLimit_, &QTimer::timeout, context, [this] {
    EndFetch(Utf8(QStringLiteral("The page did not finish loading within %1 seconds.")
                      .arg(Seconds(limits_.load))));
  });
  NewPage();
}

void QtWebBrowser::NewPage() {
  // Its calls and timers find it gone.
  QWebEnginePage* left = page_.release();
  if (left != nullptr) {
    QObject::disconnect(left, nullptr, context_.get(), nullptr);
    left->triggerAction(QWebEnginePage::Stop);
  }
  failurePending_ = false;
  failureWait_.stop();
  pageUsed_ = false;
  ++pageNumber_;
  auto* page = new GuardedPage(profile_.get(), nullptr);
  page_.reset(page);
  QObject* context = context_.get();
  page->setUrlRequestInterceptor(new LocalContentGuard(page));
  page->localNavigation = [this](QWebEnginePage* asking) { LocalNavigation(asking); };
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
    if (view_ == nullptr) {
      view_ = new QWebEngineView(host_);
      view_->setGeometry(host_->rect());
      view_->setToolTip(host_->toolTip());
      view_->show();
    }
    view_->setPage(page);
  }
  // Only once the preview has let it go does the page take its document and its renderer
  // with it; it goes once its own call, if any, has returned.
  if (left != nullptr) {
    std::erase_if(leftPages_, [](const QPointer<QWebEnginePage>& gone) { return gone.isNull(); });
    leftPages_.emplace_back(left);
    left->deleteLater();
  }
}

void QtWebBrowser::Navigate2(std::string_view address) {
  Create();
  // A new fetch: nothing of the last one's page reaches it.
  if (pageUsed_) {
    NewPage();
  }
  ++fetch_;
  fetchOpen_ = true;
  fetchAddress_ = std::string(address);
  loadLimit_.stop();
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
  pageUsed_ = true;
  loadLimit_.start(limits_.load);
  page_->load(url);
}

void QtWebBrowser::RefuseLoad(const std::string& address, std::string reason) {
  // What was loading is not this address's load.
  page_->triggerAction(QWebEnginePage::Stop);
  PageDocument document;
  document.address = address;
  document.failure = std::move(reason);
  QTimer::singleShot(0, context_.get(), [this, document, fetch = fetch_] {
    if (fetch == fetch_) {
      Complete(document);
    }
  });
}

void QtWebBrowser::Stop() {
  if (page_ == nullptr) {
    return;
  }
  if (fetchOpen_) {
    // Reported after the call, as any completion.
    const uint64_t fetch = fetch_;
    QTimer::singleShot(0, context_.get(), [this, fetch] {
      if (fetch == fetch_ && fetchOpen_) {
        EndFetch("The load was stopped.");
      }
    });
  }
  page_->triggerAction(QWebEnginePage::Stop);
}

void QtWebBrowser::EndFetch(std::string reason) {
  loadLimit_.stop();
  // Stopping the load does not stop a script, nor a renderer that no longer answers.
  NewPage();
  PageDocument document;
  document.address = fetchAddress_;
  document.failure = std::move(reason);
  Complete(document);
}

void QtWebBrowser::Complete(const PageDocument& document) {
  if (fetchOpen_) {
    fetchOpen_ = false;
    loadLimit_.stop();
  }
  if (events_ != nullptr) {
    events_->DocumentComplete(document);
  }
}

void QtWebBrowser::ReportFailure(std::string description) {
  failurePending_ = false;
  failureWait_.stop();
  PageDocument document;
  document.address = Utf8(page_->url().toString());
  document.failure = description.empty() ? "The page could not be loaded." : std::move(description);
  Complete(document);
}

void QtWebBrowser::LocalNavigation(QWebEnginePage* asking) {
  auto* page = static_cast<GuardedPage*>(page_.get());
  if (asking != page) {
    return;
  }
  if (page->forwardTo.isValid()) {
    const QUrl target = std::exchange(page->forwardTo, QUrl());
    if (std::string refusal = LocalFileRefusal(target.toLocalFile().toStdString());
        !refusal.empty()) {
      page->triggerAction(QWebEnginePage::Stop);
      PageDocument document;
      document.address = Utf8(target.toString());
      document.failure = std::move(refusal);
      Complete(document);
      return;
    }
    page->load(target);
    return;
  }
  // While the page loads, its load ends with the refusal; otherwise nothing else will.
  if (!page->refusal.empty() && !page->isLoading()) {
    PageDocument document;
    document.address = Utf8(page->url().toString());
    document.failure = std::exchange(page->refusal, {});
    Complete(document);
  }
}

void QtWebBrowser::Finished(bool ok) {
  auto* page = static_cast<GuardedPage*>(page_.get());

  const bool refused = std::exchange(page->refusedNavigation, false);
  if (page->forwardTo.isValid()) {
    // The load the page goes on to completes in its stead; once asked for, it takes the
    // place of the one under way, and the engine ends only the new one.
    return;
  }
  if (!page->refusal.empty()) {
    loadLimit_.stop();
    PageDocument document;
    document.address = Utf8(page->url().toString());
    document.failure = std::exchange(page->refusal, {});
    Complete(document);
    return;
  }
  loadLimit_.stop();
  if (!ok && !refused) {
    // The engine says why only in the loadingChanged that follows loadFinished.
    failurePending_ = true;
    failureWait_.start(FailureDescriptionWait);
    return;
  }
  const uint64_t load = loads_;
  // Answered, or given up: whichever comes first reports, the other does nothing.
  auto done = std::make_shared<bool>(false);
  const uint64_t pageNumber = pageNumber_;
  QTimer::singleShot(limits_.read, context_.get(), [this, done, pageNumber] {
    if (*done || pageNumber != pageNumber_) {
      return;
    }
    *done = true;
    PageDocument document;
    document.address = Utf8(page_->url().toString());
    document.failure =
        Utf8(QStringLiteral("The page did not let its document be read within %1 seconds of "
                            "loading.")
                 .arg(Seconds(limits_.read)));
    Complete(document);
  });
  page_->runJavaScript(
      QString::fromLatin1(ReadDocumentScript), QWebEngineScript::ApplicationWorld,
      [this, load, done, pageNumber, alive = std::weak_ptr<int>(alive_)](const QVariant& result) {
        if (alive.expired() || pageNumber != pageNumber_ || *done) {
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
        Complete(document);
      });
}

}  // namespace orlisk

extern "C" Q_DECL_EXPORT orlisk::Browser* orlisk_create_web_browser(
    QWidget* host, const orlisk::BrowserLimits& limits) {
  auto* browser = new orlisk::QtWebBrowser(limits);
  browser->Attach(host);
  return browser;
}
