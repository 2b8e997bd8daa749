#include "platform/QtWebBrowser.h"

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
#include <QWebEngineView>
#include <chrono>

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

// A page that may open nothing and ask nothing of the user.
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
}

std::string Utf8(const QString& text) {
  return text.toUtf8().toStdString();
}

// How long a failed load waits for the engine's description of the failure.
constexpr std::chrono::milliseconds FailureDescriptionWait{500};

}  // namespace

QtWebBrowser::QtWebBrowser() = default;

QtWebBrowser::~QtWebBrowser() {
  // A read still under way may call back while the page goes; it then reports to no one.
  events_ = nullptr;
  delete view_.data();
  // The page must go before its profile.
  page_.reset();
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
  failureWait_.setSingleShot(true);
  QObject::connect(&failureWait_, &QTimer::timeout, [this] { ReportFailure({}); });

  page_ = std::make_unique<GuardedPage>(profile_.get(), nullptr);
  QWebEnginePage* page = page_.get();
  QObject::connect(page, &QWebEnginePage::loadStarted, [this] {
    if (failurePending_) {
      ReportFailure({});
    }
    ++loads_;
    if (events_ != nullptr) {
      events_->NavigateStarted();
    }
  });
  QObject::connect(page, &QWebEnginePage::loadProgress, [this](int percent) {
    if (events_ != nullptr) {
      events_->ProgressChange(percent, 100);
    }
  });
  QObject::connect(
      page, &QWebEnginePage::loadingChanged, [this](const QWebEngineLoadingInfo& info) {
        if (failurePending_ && (info.status() == QWebEngineLoadingInfo::LoadFailedStatus ||
                                info.status() == QWebEngineLoadingInfo::LoadStoppedStatus)) {
          ReportFailure(Utf8(info.errorString()));
        }
      });
  QObject::connect(page, &QWebEnginePage::loadFinished, [this](bool ok) { Finished(ok); });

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
  page_->load(QUrl(QString::fromUtf8(address.data(), static_cast<qsizetype>(address.size()))));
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
  if (!ok) {
    // The engine says why only in the loadingChanged that follows loadFinished.
    failurePending_ = true;
    failureWait_.start(FailureDescriptionWait);
    return;
  }
  const uint64_t load = loads_;
  page_->runJavaScript(QString::fromLatin1(ReadDocumentScript), QWebEngineScript::ApplicationWorld,
                       [this, load](const QVariant& result) {
                         PageDocument document;
                         document.address = Utf8(page_->url().toString());
                         const QVariantMap read = result.toMap();
                         if (!read.contains(QStringLiteral("hasBody"))) {
                           document.failure = load == loads_
                                                  ? "The page's document could not be read."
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
