// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// page-capture URL-or-FILE: loads a page in Orlisk's browser, offscreen, and prints the
// capture Orlisk would make of it as one JSON object on one line:
//   {"url":...,"title":...,"text":...,"html":...}   a page read
//   {"url":...,"error":...}                         a page that takes the failure path
// One fetch captures one page, so it exits 0 once the page is printed; 1 when no page has
// completed within 60 seconds; 2 for bad arguments.

#include <QApplication>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>
#include <chrono>
#include <cstdio>
#include <string>

#include "base/JsonWriter.h"
#include "platform/LoadedBrowser.h"
#include "web/PageCapture.h"

namespace {

using namespace std::chrono_literals;
constexpr auto LongestRun = 60s;

constexpr const char* Usage =
    "usage: page-capture URL-or-FILE\n"
    "Loads the page (an http://, https:// or file:// address, or a local HTML file) as Orlisk\n"
    "would and prints its capture as one JSON object on one line.\n";

// The address a command-line argument names, or empty when it names none.
QString AddressFor(const QString& argument) {
  const QFileInfo file(argument);
  if (file.isFile()) {
    return QStringLiteral("file://") + file.absoluteFilePath();
  }
  const QUrl url(argument, QUrl::StrictMode);
  const QString scheme = url.scheme();
  if (url.isValid() && (scheme == u"http" || scheme == u"https" || scheme == u"file")) {
    return argument;
  }
  return {};
}

class CapturePrinter : public orlisk::BrowserEvents {
 public:
  explicit CapturePrinter(orlisk::Browser& browser) : browser_(browser) {}

  void ProgressChange(int32_t, int32_t) override {}
  void DocumentComplete(const orlisk::PageDocument& document) override {
    if (!document.topLevel || printed_) {
      return;
    }
    printed_ = true;
    const orlisk::CaptureReading page = orlisk::ReadCapture(document);
    orlisk::JsonWriter line;
    line.BeginObject();
    line.Key("url");
    line.String(document.address);
    if (!page.failure.empty()) {
      line.Key("error");
      line.String(page.failure);
    } else {
      line.Key("title");
      line.String(page.title);
      line.Key("text");
      line.String(page.text);
      line.Key("html");
      line.String(page.html);
    }
    line.EndObject();
    std::printf("%s\n", line.Text().c_str());
    std::fflush(stdout);
    browser_.Stop();
    QCoreApplication::exit(0);
  }

 private:
  orlisk::Browser& browser_;
  bool printed_ = false;
};

}  // namespace

int main(int argc, char* argv[]) {
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::fputs(Usage, stdout);
    return 0;
  }
  if (argc != 2) {
    std::fputs(Usage, stderr);
    return 2;
  }
  qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt WebEngine shares OpenGL contexts with the application; it must be said before the
  // application exists.
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication application(argc, argv);
  const QString address = AddressFor(QString::fromLocal8Bit(argv[1]));
  if (address.isEmpty()) {
    std::fprintf(stderr,
                 "page-capture: '%s' is neither a file nor an http, https or file address\n",
                 argv[1]);
    return 2;
  }

  orlisk::LoadedBrowser browser;
  CapturePrinter printer(browser);
  browser.SetEvents(&printer);
  QTimer::singleShot(LongestRun, [] {
    std::fputs("page-capture: no page completed within 60 seconds\n", stderr);
    QCoreApplication::exit(1);
  });
  browser.Navigate2(address.toUtf8().toStdString());
  const int status = QApplication::exec();
  browser.SetEvents(nullptr);
  return status;
}
