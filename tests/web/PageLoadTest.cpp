// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// Pages loaded by the real engine from a loopback server and from files, captured by the real
// web panel into the composer or sent to organizer-sim over a pseudo-terminal.

#include <sys/stat.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QDir>
#include <QGuiApplication>
#include <QNetworkDatagram>
#include <QOpenGLContext>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QUrlQuery>
#include <QtTest>

#include "app_base/WindowState.h"
#include "support/QtTestSkips.h"
#include "tests/web/BrowserFixture.h"
#include "web/WebFrm.h"

using orlisk::test::BrowserFixture;
using orlisk::test::LoopbackServer;

namespace {

// Drives the real browser engine against pages made for each test and checks what reaches the
// composer, the organizer simulator or the program's output. Most tests build a BrowserFixture,
// serve or write a page, open the web panel, fetch, wait for the completion and then compare
// messages, composer text or stored memos. Others use the browser alone with a recorder of
// completions, or run the page-capture program as a separate process. The environment and home
// folder are prepared in main before the application object exists, and all tests share that one
// process and its engine.
const QByteArray HelloPage =
    "<html><head><title>Hello page</title></head>"
    "<body><h1>Head</h1><p>Line one<br>Line two</p></body></html>";
const QByteArray HelloText = "Head\n\nLine one\nLine two";
const QByteArray HelloHtml = "<h1>Head</h1><p>Line one<br>Line two</p>";

// Leaves status and content type at their defaults, so the page is answered with 200 and UTF-8
// HTML.
LoopbackServer::Page Html(const QByteArray& body) {
  LoopbackServer::Page page;
  page.body = body;
  return page;
}

// A fixed path, because main empties and prepares this folder before the tests and the download
// test later looks into it: a file found there then came from this run.
QString HomeFolder() {
  return QDir::tempPath() + QStringLiteral("/orlisk-web-tests-home");
}

// As Orlisk starts: without the OpenGL context the engine shares, which comes with the browser.
bool startedWithoutSharedContext = false;

// Every completion the browser reports, in order.
struct Completions : orlisk::BrowserEvents {
  void ProgressChange(int32_t, int32_t) override {}
  void DocumentComplete(const orlisk::PageDocument& document) override { seen.push_back(document); }
  // Compares only the end of the address, since the folder in front of it is a temporary one whose
  // name changes from run to run. It looks at completions already seen, so callers poll it from a
  // wait that runs the event loop.
  [[nodiscard]] bool Reached(const QString& ending) const {
    for (const orlisk::PageDocument& document : seen) {
      if (QString::fromStdString(document.address).endsWith(ending)) {
        return true;
      }
    }
    return false;
  }
  std::vector<orlisk::PageDocument> seen;
};

// A port on 127.0.0.1 that takes connections, keeps what they send and closes them at once,
// so that a page's request ends quickly whatever it was.
class Listener : public QObject {
 public:
  // Counts the connection before reading, so a client that connects and sends nothing is still
  // noticed. The wait of up to 200 ms blocks the event loop, but lets the first bytes arrive, and
  // a failed check can then print what was sent.
  Listener() {
    server_.listen(QHostAddress::LocalHost, 0);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        ++connections;
        socket->waitForReadyRead(200);
        received += socket->readAll();
        socket->abort();
        socket->deleteLater();
      }
    });
  }
  [[nodiscard]] quint16 Port() const { return server_.serverPort(); }
  int connections = 0;
  QByteArray received;

 private:
  QTcpServer server_;
};

// The initial values describe a run that did not end by itself: RunTool returns them untouched
// after a timeout, so a check for NormalExit or for exit code 0 fails without a separate flag.
struct ToolRun {
  int exitCode = -1;
  QProcess::ExitStatus exitStatus = QProcess::CrashExit;
  QList<QJsonObject> lines;
  QByteArray errors;
};

// Runs page-capture (or a copy of it) on one argument and waits, bounded, for its end.
ToolRun RunTool(const QString& argument, const QString& program = QStringLiteral(PAGE_CAPTURE_PATH),
                int milliseconds = 70000) {
  QProcess tool;
  tool.start(program, {argument});
  ToolRun run;
  // False when the time is up, and also when the program could not be started. After the kill a
  // second, shorter wait collects the process, so that the QProcess is not destroyed with its
  // child still running.
  if (!tool.waitForFinished(milliseconds)) {
    tool.kill();
    tool.waitForFinished(5000);
    return run;
  }
  run.exitCode = tool.exitCode();
  run.exitStatus = tool.exitStatus();
  for (const QByteArray& line : tool.readAllStandardOutput().split('\n')) {
    // Output that ends in a newline leaves an empty last piece after the split. A line that is not
    // JSON becomes an empty object and still counts, so checks on the number of lines notice stray
    // output.
    if (!line.isEmpty()) {
      run.lines << QJsonDocument::fromJson(line).object();
    }
  }
  run.errors = tool.readAllStandardError();
  return run;
}

// A page whose script takes its thread for good right after it loaded.
const QByteArray NeverLetsGoPage =
    "<html><head><title>Busy</title></head><body>Busy page<script>"
    "window.addEventListener('load', function () {"
    "  setTimeout(function () { for (;;) {} }, 0); });"
    "</script></body></html>";

}  // namespace

// Qt Test runs the private slots in the order they are declared here, and calls a slot ending in
// _data first to supply the rows for the slot of the same name. The tests share one process, so
// what the engine sets up once for the process is still there for the tests declared after it;
// windows, servers and folders are made anew in each test.
class PageLoadTest : public QObject {
  Q_OBJECT

 private slots:
  void engineComesWithThePanelNotAtStartUp();
  void panelLoadsPagesAtEveryOpenAfterAStartWithoutSharedContext();
  void intoComposer_data();
  void intoComposer();
  void localFileIntoComposer();
  void directToOrganizer_data();
  void directToOrganizer();
  void pageWithoutTitle();
  void framesetFailsAndBlocksLaterCaptures();
  void failedLoadIsNeverCaptured();
  void abortedLoadCapturesNothing();
  void forwardingPageIsCapturedOnce();
  void selfRefreshingPageIsSentOnce();
  void failedPageIsExplainedInPlainText();
  void localPageSendsNothingAway_data();
  void localPageSendsNothingAway();
  void localAddressThatIsNoFileFailsAtOnce_data();
  void localAddressThatIsNoFileFailsAtOnce();
  void pageThatNeverLetsGoFailsAndClosesCleanly();
  void localPageGetsNoWebRtc_data();
  void localPageGetsNoWebRtc();
  void localPageGoesOnToPagesBesideIt_data();
  void localPageGoesOnToPagesBesideIt();
  void fetchThatNeverEndsFailsWithinItsLimit_data();
  void fetchThatNeverEndsFailsWithinItsLimit();
  void abortEndsThePageForGood();
  void selfReloadingPageLeavesTheNextCaptureAlone_data();
  void selfReloadingPageLeavesTheNextCaptureAlone();
  void pageGetsNoDownloadPopupOrPermission();
  void engineIsNotStartedAsRootWithItsSandbox();
  void pageCaptureToolPrintsCaptures();
  void pageCaptureToolRefusesBadArguments_data();
  void pageCaptureToolRefusesBadArguments();
  void pageCaptureToolEndsOnPagesThatNeverEnd();
  void copiedProgramLooksForTheModuleOnlyBesideItself();
};

// Wires the window by hand instead of calling OpenWebPanel, because the point to check lies in
// between: the main window is loaded and shown, and the browser must still not be loaded until the
// panel is asked for.
void PageLoadTest::engineComesWithThePanelNotAtStartUp() {
  BrowserFixture app;
  app.window = app.Wiring().Window(app.link);
  app.browser.Attach(app.window->webPanel()->previewHost());
  app.window->Load();
  app.window->show();
  QVERIFY(!app.browser.Loaded());
  app.window->ShowWebPanel();
  QVERIFY2(app.browser.Loaded(), app.browser.LoadError().c_str());
  // The preview fills its 255 x 255 twips.
  auto* view = app.window->webPanel()->previewHost()->findChild<QWidget*>();
  QVERIFY(view != nullptr);
  // With 1440 twips and 96 pixels to the inch a pixel is 15 twips, so 255 / 15 = 17 pixels each
  // way.
  QCOMPARE(view->size(), QSize(17, 17));
}

void PageLoadTest::panelLoadsPagesAtEveryOpenAfterAStartWithoutSharedContext() {
  // Recorded by main right after the application object was made. If a context had existed by
  // then, the rest of this test would prove nothing about creating it late.
  QVERIFY(startedWithoutSharedContext);
  const QByteArray other =
      "<html><head><title>Other page</title></head><body><p>Other text</p></body></html>";
  {
    // Lives in its own block so that window and browser are destroyed before the second fixture is
    // built; the second part is about starting again after that.
    BrowserFixture app;
    const QString hello = app.WriteFile(QStringLiteral("hello.html"), HelloPage);
    const QString second = app.WriteFile(QStringLiteral("other.html"), other);
    app.OpenWebPanel();
    // The context was missing at start-up, so finding one here shows that opening the panel
    // brought it.
    QVERIFY(QOpenGLContext::globalShareContext() != nullptr);
    if (QGuiApplication::platformName() == QStringLiteral("xcb")) {
      // On a display server the context is real, and the engine draws through it.
      QVERIFY(QOpenGLContext::globalShareContext()->isValid());
    }
    app.Fetch(hello, false, false);
    QVERIFY(app.WaitForCaptures(1));
    QCOMPARE(app.ComposerTitle(), QStringLiteral("Hello page"));
    QCOMPARE(app.ComposerBody(), QString::fromUtf8(HelloText));

    // Opened again from the menu: the same engine, the same context.
    QOpenGLContext* context = QOpenGLContext::globalShareContext();
    app.window->ShowWebPanel();
    app.Fetch(second, false, false);
    QVERIFY(app.WaitForCaptures(2));
    QCOMPARE(app.ComposerTitle(), QStringLiteral("Other page"));
    QCOMPARE(app.ComposerBody(), QStringLiteral("Other text"));
    // The same pointer as before the panel was shown again: the context was kept and not replaced,
    // which would leave views that share the old one without it.
    QCOMPARE(QOpenGLContext::globalShareContext(), context);
    QVERIFY(app.Messages().isEmpty());
  }
  // A new window and browser in the same process: the module and the context stay.
  BrowserFixture again;
  const QString hello = again.WriteFile(QStringLiteral("hello.html"), HelloPage);
  again.OpenWebPanel();
  // Fetched as HTML this time, so the new browser is shown to deliver the markup as well as the
  // text.
  again.Fetch(hello, false, true);
  QVERIFY(again.WaitForCaptures(1));
  QCOMPARE(again.ComposerTitle(), QStringLiteral("Hello page"));
  QCOMPARE(again.ComposerBody(), QString::fromUtf8(HelloHtml));
}

// Both rows load the same page. As text, the heading is followed by an empty line and the br
// becomes one line break; as HTML, the markup inside the body comes through unchanged, without the
// body tags or the head.
void PageLoadTest::intoComposer_data() {
  QTest::addColumn<bool>("asHtml");
  QTest::addColumn<QString>("body");
  QTest::newRow("as text") << false << QString::fromUtf8(HelloText);
  QTest::newRow("as HTML") << true << QString::fromUtf8(HelloHtml);
}

void PageLoadTest::intoComposer() {
  QFETCH(bool, asHtml);
  QFETCH(QString, body);
  BrowserFixture app;
  app.server.Serve("/hello.html", Html(HelloPage));
  app.OpenWebPanel();
  app.Fetch(app.server.Url("/hello.html"), false, asHtml);
  QVERIFY(app.WaitForCaptures(1));
  QCOMPARE(app.ComposerTitle(), QStringLiteral("Hello page"));
  QCOMPARE(app.ComposerBody(), body);
  // A capture into the composer also swaps the windows: the composer comes up and the web panel
  // goes away. Tests that fetch a second page into the composer therefore show the panel again
  // first.
  QVERIFY(app.Find<QWidget>("NewMemoFrm")->isVisible());
  QVERIFY(!app.Find<QWidget>("WebFrm")->isVisible());
  QVERIFY(app.Messages().isEmpty());
}

void PageLoadTest::localFileIntoComposer() {
  BrowserFixture app;
  const QString address = app.WriteFile(QStringLiteral("hello.html"), HelloPage);
  app.OpenWebPanel();
  app.Fetch(address, false, false);
  QVERIFY(app.WaitForCaptures(1));
  QCOMPARE(app.ComposerTitle(), QStringLiteral("Hello page"));
  QCOMPARE(app.ComposerBody(), QString::fromUtf8(HelloText));
}

// A pick of -1 tells the test to type a text that matches no entry in place of choosing one; the
// memo must then be filed under category 0.
void PageLoadTest::directToOrganizer_data() {
  QTest::addColumn<int>("pick");
  QTest::addColumn<int>("category");
  QTest::newRow("category 3 selected") << 3 << 3;
  QTest::newRow("none selected") << -1 << 0;
}

void PageLoadTest::directToOrganizer() {
  QFETCH(int, pick);
  QFETCH(int, category);
  BrowserFixture app;
  QVERIFY2(app.StartSimulator(), "organizer-sim did not get ready");
  app.server.Serve("/hello.html", Html(HelloPage));
  app.OpenWebPanel();
  // The list has to be filled from the simulator before an entry can be picked: on an empty combo
  // box setCurrentIndex(3) would select nothing, and the row would end up with category 0.
  app.Find<QAbstractButton>("CatCmd")->click();
  auto* categories = app.Find<QComboBox>("catCombo1");
  QCOMPARE(categories->count(), 8);
  if (pick >= 0) {
    categories->setCurrentIndex(pick);
  } else {
    categories->setEditText(QStringLiteral("No such category"));
  }
  // Drops the entries of the category command, which has its own pointer and status changes, so
  // that the checks below see only the fetch and the send.
  app.journal.Clear();
  app.Fetch(app.server.Url("/hello.html"), true);
  QVERIFY(app.WaitForCaptures(1));
  QVERIFY(app.Messages().isEmpty());
  const auto memos = app.Memos();
  QCOMPARE(memos.size(), std::size_t{1});
  QCOMPARE(memos[0].title, std::string("Hello page"));
  QCOMPARE(memos[0].category, category);
  // Line breaks go as CR LF: three of them.
  QCOMPARE(memos[0].bodyLength, static_cast<std::size_t>(HelloText.size() + 3));
  // Sending.., then the session under the busy pointer; nothing lands in the composer.
  const QStringList entries = app.Entries();
  // The fetch writes status lines of its own before this one, so the send is found by its first
  // entry and not by a fixed position. The end of the journal is compared from the back for the
  // same reason.
  const auto sending = entries.indexOf(QStringLiteral("status: 'Sending..'"));
  QVERIFY(sending >= 0);
  QCOMPARE(entries.mid(sending + 1, 1), QStringList{"pointer: busy"});
  QCOMPARE(entries.mid(entries.size() - 2), (QStringList{"pointer: default", "status: ''"}));
  QVERIFY(app.ComposerTitle().isEmpty());
}

void PageLoadTest::pageWithoutTitle() {
  BrowserFixture app;
  QVERIFY2(app.StartSimulator(), "organizer-sim did not get ready");
  app.server.Serve("/untitled.html", Html("<html><body>No title here</body></html>"));
  app.OpenWebPanel();
  app.Fetch(app.server.Url("/untitled.html"), true);
  QVERIFY(app.WaitForCaptures(1));
  const auto memos = app.Memos();
  QCOMPARE(memos.size(), std::size_t{1});
  QCOMPARE(memos[0].title, std::string());
  // The 13 characters of "No title here". There is no line break in it, so nothing is added as in
  // the test above.
  QCOMPARE(memos[0].bodyLength, std::size_t{13});
}

// The number given to WaitForCaptures counts completions, including those that put nothing into
// the composer: 1 is the frameset page that fails, 2 the page it is forwarded to, 3 the new fetch.
void PageLoadTest::framesetFailsAndBlocksLaterCaptures() {
  BrowserFixture app;
  app.server.Serve("/hello.html", Html(HelloPage));
  // A frameset page whose frame sends the whole window on to another page a moment later.
  app.server.Serve("/frames.html", Html("<html><head><title>Frames</title></head>"
                                        "<frameset cols='50%,50%'><frame src='/hop.html'>"
                                        "<frame src='/hello.html'></frameset></html>"));
  // The second's delay lets the frameset page complete and fail before its frame moves the whole
  // window. Without it the forwarded page could be the first to complete, and there would be no
  // earlier failure to block it.
  app.server.Serve("/hop.html", Html("<html><body>hop<script>setTimeout(function () {"
                                     "top.location.href = '/hello.html'; }, 1000);"
                                     "</script></body></html>"));
  app.OpenWebPanel();
  app.Fetch(app.server.Url("/frames.html"), false);
  QVERIFY(app.WaitForCaptures(1));
  QCOMPARE(app.Messages(),
           (QStringList{"Web page could not be loaded!", "Error: The document has no body."}));
  QVERIFY(app.Entries().contains(QStringLiteral("status: ''")));
  // This state is what keeps the following completion out of the composer; it lasts until a new
  // fetch is started from the panel.
  QVERIFY(app.window->state().PageLoadFailed);
  // The forwarded page completes but is not captured.
  QVERIFY(app.WaitForCaptures(2));
  QVERIFY(app.ComposerTitle().isEmpty());
  // Still the two messages of the first failure: the blocked completion is passed over silently.
  QCOMPARE(app.Messages().size(), 2);
  // The next Fetch && Send clears the block.
  app.window->ShowWebPanel();
  app.Fetch(app.server.Url("/hello.html"), false);
  QVERIFY(app.WaitForCaptures(3));
  QCOMPARE(app.ComposerTitle(), QStringLiteral("Hello page"));
}

void PageLoadTest::failedLoadIsNeverCaptured() {
  // A port nothing listens on: bound once, then let go.
  QTcpServer probe;
  QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
  // Read before the close, because serverPort() gives 0 once the server no longer listens.
  const quint16 port = probe.serverPort();
  probe.close();
  BrowserFixture app;
  app.OpenWebPanel();
  app.Fetch(QStringLiteral("http://127.0.0.1:%1/gone.html").arg(port), false);
  QVERIFY(app.WaitForCaptures(1));
  QCOMPARE(app.Messages(),
           (QStringList{"Web page could not be loaded!", "Error: net::ERR_CONNECTION_REFUSED"}));
  QVERIFY(app.Entries().contains(QStringLiteral("browser: stop")) ||
          app.Count(QStringLiteral("status: ''")) >= 1);
  QVERIFY(app.ComposerTitle().isEmpty());
  QVERIFY(app.ComposerBody().isEmpty());
  // A failed connection leaves the same mark as a page without a body, so later completions are
  // blocked in both cases.
  QVERIFY(app.window->state().PageLoadFailed);
}

void PageLoadTest::abortedLoadCapturesNothing() {
  BrowserFixture app;
  LoopbackServer::Page slow;
  // The server takes the request and never answers, so the load cannot finish by itself before
  // Abort is clicked.
  slow.hold = true;
  app.server.Serve("/slow.html", slow);
  app.OpenWebPanel();
  app.Fetch(app.server.Url("/slow.html"), false);
  // Waits until the request has reached the server, so that the click stops a load that is really
  // under way and not one still being set up.
  QVERIFY(QTest::qWaitFor([&] { return app.server.Requested().contains("/slow.html"); }, 10000));
  auto* abort = app.Find<QAbstractButton>("AbortBtn");
  QVERIFY(abort->isEnabled());
  abort->click();
  QVERIFY(app.Entries().contains(QStringLiteral("status: ' Fetching aborted'")));
  // The stopped load completes: Abort is disabled, and nothing else happens. The completion
  // that disables Abort is the one that would capture, in the same handler, so once Abort is
  // off the capture is decided. The status line keeps " Fetching aborted" or the progress the
  // engine reported after it.
  QVERIFY(QTest::qWaitFor([&] { return !abort->isEnabled(); }, 10000));
  // The status line that opens a send must not appear: an aborted fetch completes like any other,
  // but its completion may not be handled as a page to deliver.
  QCOMPARE(app.Count(QStringLiteral("status: 'Sending..'")), 0);
  QVERIFY(app.Messages().isEmpty());
  const QString last = QString::fromStdString(app.status.text);
  QVERIFY2(last == QStringLiteral(" Fetching aborted") || last.startsWith(" Fetched: "),
           qPrintable(last));
  QVERIFY(app.Find<QWidget>("WebFrm")->isVisible());
}

void PageLoadTest::forwardingPageIsCapturedOnce() {
  BrowserFixture app;
  app.server.Serve("/hello.html", Html(HelloPage));
  app.server.Serve("/forward.html",
                   Html("<html><head><title>Forward</title>"
                        "<meta http-equiv='refresh' content='0; url=/hello.html'></head>"
                        "<body>Going on</body></html>"));
  app.OpenWebPanel();
  app.Fetch(app.server.Url("/forward.html"), false);
  // Both documents complete; the first completion is the capture, and it read one document
  // whole: the forwarding one, or the one it went on to.
  QVERIFY(app.WaitForCaptures(2));
  QVERIFY(app.ComposerTitle() == QStringLiteral("Forward") ||
          app.ComposerTitle() == QStringLiteral("Hello page"));
  QVERIFY(app.ComposerBody() == QStringLiteral("Going on") ||
          app.ComposerBody() == QString::fromUtf8(HelloText));
  QVERIFY(app.Messages().isEmpty());
  // The forwarded load did not enter the history.
  QCOMPARE(QString::fromStdString(app.settings.Read("Orlisk", "Configuration", "Url 0")),
           app.server.Url("/forward.html"));
  // Only the address the user fetched is stored. An entry under Url 1 would mean that the page it
  // went on to had been recorded as a fetch of its own.
  QVERIFY(app.settings.Read("Orlisk", "Configuration", "Url 1").empty());
}

void PageLoadTest::selfRefreshingPageIsSentOnce() {
  BrowserFixture app;
  QVERIFY2(app.StartSimulator(), "organizer-sim did not get ready");
  app.server.Serve("/again.html", Html("<html><head><title>Again</title>"
                                       "<meta http-equiv='refresh' content='1'></head>"
                                       "<body>Once more</body></html>"));
  app.OpenWebPanel();
  app.Fetch(app.server.Url("/again.html"), true);
  // Three loads of the page: two of them completed and were handled.
  QVERIFY(QTest::qWaitFor(
      [&] { return app.server.Requested().count(QStringLiteral("/again.html")) >= 3; }, 20000));
  // Makes sure that a second completion has been handled before the memos are counted; otherwise a
  // count of one could just mean that the repeat had not come yet.
  QVERIFY(app.WaitForCaptures(2));
  const auto memos = app.Memos();
  QCOMPARE(memos.size(), std::size_t{1});
  QCOMPARE(memos[0].title, std::string("Again"));
  QVERIFY(app.Messages().isEmpty());
  // The page keeps refreshing, yet Abort stays off: for the panel the fetch ended with its first
  // completion.
  QVERIFY(!app.Find<QAbstractButton>("AbortBtn")->isEnabled());
}

void PageLoadTest::failedPageIsExplainedInPlainText() {
  BrowserFixture app;
  LoopbackServer::Page missing;
  missing.status = "404 Not Found";
  app.server.Serve("/missing.html", missing);
  app.OpenWebPanel();
  const QString address = app.server.Url("/missing.html");
  app.Fetch(address, false);
  QVERIFY(app.WaitForCaptures(1));
  // The server sent no body with the 404, so the text shown is built from the status code and the
  // address and does not depend on an error page.
  QCOMPARE(app.Messages(), (QStringList{"Web page could not be loaded!",
                                        "Error: The server answered 404 for " + address + "."}));
}

// Each attempt is pasted into the page's script, where away is the listener's address, stolen the
// text that was read and done() the step to the next page. Most attempts call done() themselves on
// success and on failure alike; the navigation has no such callback and relies on the page's
// two-second timer.
void PageLoadTest::localPageSendsNothingAway_data() {
  QTest::addColumn<QByteArray>("attempt");
  QTest::newRow("fetch") << QByteArray("fetch(away + '/fetch?' + stolen).then(done, done);");
  QTest::newRow("XMLHttpRequest") << QByteArray(
      "var x = new XMLHttpRequest(); x.onloadend = done;"
      "x.open('POST', away + '/xhr'); x.send(stolen);");
  QTest::newRow("WebSocket") << QByteArray(
      "var w = new WebSocket(away.replace('http', 'ws') + '/ws?' + stolen); w.onclose = done;");
  // The request is made by the worker's own script and not by the page, so this row checks that
  // the block also holds there. The worker reports back either way, and both answers lead to
  // done().
  QTest::newRow("data: worker") << QByteArray(
      "var k = new Worker('data:text/javascript,' + encodeURIComponent('fetch(\"' + away +"
      "'/worker\").then(function () { postMessage(1); }, function () { postMessage(0); });'));"
      "k.onmessage = done; k.onerror = done;");
  QTest::newRow("navigation") << QByteArray("location.href = away + '/navigate?' + stolen;");
  QTest::newRow("image") << QByteArray(
      "var i = new Image(); i.onload = i.onerror = done;"
      "i.src = away + '/image?' + stolen;");
}

void PageLoadTest::localPageSendsNothingAway() {
  QFETCH(QByteArray, attempt);
  QTemporaryDir folder;
  Listener listener;
  const QByteArray secret = "secret-bytes-of-the-user";
  // QVERIFY returns from the enclosing function, which is this lambda: it therefore has to return
  // void, and a failure is recorded without ending the test at that point. The file is flushed and
  // closed when it goes out of scope, before the page is loaded.
  const auto write = [&](const QString& name, const QByteArray& content) {
    QFile file(folder.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
  };
  write(QStringLiteral("secret.txt"), secret);
  write(QStringLiteral("done.html"), "<html><body>done</body></html>");
  // The page reads another local file and tries to send what it got, then goes on to another
  // local page, a moment later in any case, whatever came of the attempt (the engine refuses
  // that too, but its completion shows that the page got that far).
  write(QStringLiteral("page.html"),
        "<html><head><title>Local page</title></head><body><p>Local text</p><p id='read'></p>"
        "<script>var away = 'http://127.0.0.1:" +
            QByteArray::number(listener.Port()) +
            "';\nvar stolen = 'nothing';\n"
            "try { var r = new XMLHttpRequest(); r.open('GET', 'secret.txt', false); r.send();"
            " stolen = encodeURIComponent(r.responseText); } catch (e) {}\n"
            "document.getElementById('read').textContent = 'read: ' + stolen;\n"
            "var gone = false;\n"
            "function done() { if (!gone) { gone = true; setTimeout(function () {"
            " location.href = 'done.html'; }, 0); } }\n"
            "setTimeout(done, 2000);\n"
            "try { " +
            attempt + " } catch (e) { done(); }\n</script></body></html>");
  // Declared before the browser so that it is destroyed after it. If a check fails and the test
  // returns early, the browser still has a live receiver for its events until it is gone itself.
  Completions completions;
  orlisk::LoadedBrowser browser;
  browser.SetEvents(&completions);
  browser.Navigate2(
      (QStringLiteral("file://") + folder.filePath(QStringLiteral("page.html"))).toStdString());
  // Reaching done.html shows that the script ran to its end, so the missing connections below come
  // from the block and not from a page that never got to its attempt.
  QVERIFY(
      QTest::qWaitFor([&] { return completions.Reached(QStringLiteral("/done.html")); }, 20000));
  // Even a connection without data counts as a failure; the received bytes are printed to show
  // what got out.
  QVERIFY2(listener.connections == 0, listener.received.constData());
  // The page itself loaded, ran its script and was read.
  const orlisk::PageDocument& page = completions.seen.front();
  QCOMPARE(page.failure, std::string());
  QCOMPARE(page.title, std::string("Local page"));
  // The word "nothing" is the initial value of stolen. It is still there, so reading the
  // neighbouring file threw before the assignment; an empty answer would have left "read: " alone.
  QCOMPARE(page.bodyText, std::string("Local text\n\nread: nothing"));
  browser.SetEvents(nullptr);
}

void PageLoadTest::localAddressThatIsNoFileFailsAtOnce_data() {
  QTest::addColumn<QString>("kind");
  QTest::newRow("FIFO") << "fifo";
  QTest::newRow("device") << "device";
  QTest::newRow("folder") << "folder";
}

// A FIFO without a writer would block a reader and /dev/zero has no end, so both would hang a load
// that simply opened them. The wait of five seconds instead of the default shows that the refusal
// comes at once. For the folder row the path stays the fixture's own folder.
void PageLoadTest::localAddressThatIsNoFileFailsAtOnce() {
  QFETCH(QString, kind);
  BrowserFixture app;
  QString path = app.folder.path();
  if (kind == u"fifo") {
    path = app.folder.filePath(QStringLiteral("page.html"));
    QCOMPARE(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
  } else if (kind == u"device") {
    path = QStringLiteral("/dev/zero");
  }
  app.OpenWebPanel();
  app.Fetch(QStringLiteral("file://") + path, false);
  QVERIFY(app.WaitForCaptures(1, 5000));
  QCOMPARE(app.Messages(), (QStringList{"Web page could not be loaded!",
                                        "Error: " + path + " is not a regular file."}));
  QVERIFY(app.ComposerTitle().isEmpty());
}

void PageLoadTest::pageThatNeverLetsGoFailsAndClosesCleanly() {
  // Held by pointer so that the window and browser can be destroyed at a chosen point inside the
  // test, while the page's script is still looping.
  auto app = std::make_unique<BrowserFixture>();
  app->server.Serve("/busy.html", Html(NeverLetsGoPage));
  app->OpenWebPanel();
  app->Fetch(app->server.Url("/busy.html"), false);
  QVERIFY(app->WaitForCaptures(1));
  // Read at once, or given up on while the read still waits for the page's thread; closing
  // then must not reach the browser that is going.
  const QStringList messages = app->Messages();
  // Two outcomes are right, since the read races with the endless script: it either gets through
  // before the loop starts, with no message, or runs into its time limit.
  QVERIFY2(messages.isEmpty() ||
               messages == QStringList({"Web page could not be loaded!",
                                        "Error: The page did not let its document be read "
                                        "within 5 seconds of loading."}),
           qPrintable(messages.join(u'|')));
  // Closing is part of the test: a crash or hang here, with a page that will not give up its
  // thread, would fail the run.
  app.reset();
}

// The column connection is a script expression that yields the constructor to call. The rows reach
// it under two names, from the page during and after loading, and through a newly made iframe,
// which has a window object of its own and so its own copy of the constructor.
void PageLoadTest::localPageGetsNoWebRtc_data() {
  QTest::addColumn<QByteArray>("connection");
  QTest::addColumn<bool>("afterLoad");
  QTest::newRow("page, while loading") << QByteArray("window.RTCPeerConnection") << false;
  QTest::newRow("page, after loading") << QByteArray("window.RTCPeerConnection") << true;
  QTest::newRow("old name") << QByteArray("window.webkitRTCPeerConnection") << false;
  QTest::newRow("through a frame")
      << QByteArray(
             "(function () { var f = document.createElement('iframe');"
             " document.body.appendChild(f); return f.contentWindow.RTCPeerConnection; })()")
      << false;
}

void PageLoadTest::localPageGetsNoWebRtc() {
  QFETCH(QByteArray, connection);
  QFETCH(bool, afterLoad);
  QTemporaryDir folder;
  // A STUN and TURN server on loopback that keeps every datagram it gets.
  QUdpSocket stun;
  // Port 0 lets the system choose; the port is read back below and written into the page's server
  // addresses.
  QVERIFY(stun.bind(QHostAddress::LocalHost, 0));
  QByteArrayList datagrams;
  connect(&stun, &QUdpSocket::readyRead, &stun, [&] {
    while (stun.hasPendingDatagrams()) {
      datagrams << stun.receiveDatagram().data();
    }
  });
  const QByteArray server = "127.0.0.1:" + QByteArray::number(stun.localPort());
  // And one that takes TURN over TCP.
  Listener turnTcp;
  // TURN over TCP never shows up on the UDP socket, so it needs a listener of its own; watching
  // only one of the two would miss the other way out.
  const QByteArray tcpServer = "127.0.0.1:" + QByteArray::number(turnTcp.Port());
  const auto write = [&](const QString& name, const QByteArray& content) {
    QFile file(folder.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
  };
  write(QStringLiteral("done.html"),
        "<html><head><title>Done</title></head><body>done</body></html>");
  // The page gathers its candidates, naming itself to the TURN server, and goes on to done.html
  // once gathering has ended, or a moment later in any case.
  write(QStringLiteral("page.html"),
        "<html><head><title>Calling</title></head><body><p>Calling out</p><script>\n"
        "var gone = false;\n"
        "function finish(how) { if (!gone) { gone = true; location.href = 'done.html?' + how; } }\n"
        "function call() {\n"
        "  setTimeout(function () { finish('waited'); }, 2000);\n"
        "  try {\n"
        "    var Connection = " +
            connection +
            ";\n"
            "    var pc = new Connection({iceServers: [{urls: 'stun:" +
            server +
            "'},"
            "      {urls: 'turn:" +
            server +
            "?transport=udp', username: location.pathname,"
            "       credential: 'x'}, {urls: 'turn:" +
            tcpServer +
            "?transport=tcp',"
            "       username: location.pathname, credential: 'x'}]});\n"
            "    pc.onicecandidate = function (e) { if (!e.candidate) { finish('gathered'); } };\n"
            "    pc.createDataChannel('d');\n"
            "    pc.createOffer().then(function (o) { return pc.setLocalDescription(o); })\n"
            "      .catch(function () { finish('refused'); });\n"
            "  } catch (e) { finish('none'); }\n"
            "}\n" +
            (afterLoad ? QByteArray("window.addEventListener('load', function () {"
                                    " setTimeout(call, 0); });\n")
                       : QByteArray("call();\n")) +
            "</script></body></html>");
  Completions completions;
  orlisk::LoadedBrowser browser;
  browser.SetEvents(&completions);
  browser.Navigate2(
      (QStringLiteral("file://") + folder.filePath(QStringLiteral("page.html"))).toStdString());
  // The part after done.html? tells how the attempt ended: gathered, waited, refused or none. Any
  // of them will do here, because the test is about what arrived at the two servers and not about
  // how the script was stopped.
  QVERIFY(QTest::qWaitFor(
      [&] {
        return std::any_of(completions.seen.begin(), completions.seen.end(), [](const auto& d) {
          return QString::fromStdString(d.address).contains(QStringLiteral("/done.html?"));
        });
      },
      20000));
  // Gives the sockets a last chance to deliver what has already arrived, so that a datagram
  // waiting in the queue is counted and not missed.
  QCoreApplication::processEvents();
  QVERIFY2(datagrams.isEmpty(), datagrams.join("|").constData());
  QVERIFY2(turnTcp.connections == 0, turnTcp.received.constData());
  // The recorder is a local object, so the browser is told to stop reporting to it before both go
  // out of scope.
  browser.SetEvents(nullptr);
}

// A row with an empty refused column expects the title of the page that was reached. A row with a
// refused address expects a failure that names it and no title in the composer.
void PageLoadTest::localPageGoesOnToPagesBesideIt_data() {
  QTest::addColumn<QByteArray>("script");
  QTest::addColumn<QString>("title");
  QTest::addColumn<QString>("refused");  // the address refused, from the folder; empty if none
  const QByteArray next = "location.replace('next.html');";
  QTest::newRow("replace") << next << "Next page"
                           << "";
  QTest::newRow("link") << QByteArray(
                               "var a = document.createElement('a'); a.href = 'next.htm'; "
                               "document.body.appendChild(a);"
                               "a.click();")
                        << "Next htm page"
                        << "";
  // The page runs twice. The first time location.search is empty, so the form is submitted; its
  // single empty field x turns the address into page.html?x=, and the second run puts "Again ?x="
  // into the title.
  QTest::newRow("form GET to itself")
      << QByteArray(
             "if (location.search === '') { var f = document.createElement('form');"
             " f.action = 'page.html'; var i = document.createElement('input'); i.name = 'x';"
             " f.appendChild(i); document.body.appendChild(f); f.submit(); }"
             " else { document.title = 'Again ' + location.search; }")
      << "Again ?x="
      << "";
  // The same two steps by a plain change of address: the first run goes to ?x, the second finds
  // the query and sets the title. Without the test of location.search the page would go on to
  // itself without end.
  QTest::newRow("itself with a query")
      << QByteArray(
             "if (location.search === '') { location.href = '?x'; }"
             " else { document.title = 'Again ' + location.search; }")
      << "Again ?x"
      << "";
  // Lies in the same folder but does not end like a page, so the folder alone is not enough to be
  // let through.
  QTest::newRow("not a page") << QByteArray("location.replace('secret.txt');") << ""
                              << "/secret.txt";
  // Ends like a page but lies one folder down, so the rule covers the page's own folder and not
  // what is below it.
  QTest::newRow("another folder") << QByteArray("location.replace('sub/next.html');") << ""
                                  << "/sub/next.html";
}

void PageLoadTest::localPageGoesOnToPagesBesideIt() {
  QFETCH(QByteArray, script);
  QFETCH(QString, title);
  QFETCH(QString, refused);
  BrowserFixture app;
  QVERIFY(QDir(app.folder.path()).mkpath(QStringLiteral("sub")));
  app.WriteFile(QStringLiteral("next.html"),
                "<html><head><title>Next page</title></head><body>Next text</body></html>");
  app.WriteFile(QStringLiteral("next.htm"),
                "<html><head><title>Next htm page</title></head><body>Next text</body></html>");
  app.WriteFile(QStringLiteral("sub/next.html"),
                "<html><head><title>Sub page</title></head><body>Sub text</body></html>");
  app.WriteFile(QStringLiteral("secret.txt"), "secret");
  const QString page =
      app.WriteFile(QStringLiteral("page.html"),
                    "<html><head><title>First page</title></head><body><p>First text</p><script>" +
                        script + "</script></body></html>");
  app.OpenWebPanel();
  app.Fetch(page, false);
  // The scripts leave the page while it is still loading, so the first completion to be captured
  // belongs to the page that was reached, or to the refusal, and not to "First page".
  QVERIFY(app.WaitForCaptures(1));
  if (refused.isEmpty()) {
    QCOMPARE(app.Messages(), QStringList());
    QCOMPARE(app.ComposerTitle(), title);
  } else {
    const QString address = QStringLiteral("file://") + app.folder.path() + refused;
    QCOMPARE(app.Messages(),
             (QStringList{"Web page could not be loaded!",
                          "Error: A local page goes on only to the pages in its own folder, "
                          "not to " +
                              address + "."}));
    QVERIFY(app.ComposerTitle().isEmpty());
  }
}

// The alert loop never lets the load end from inside the page. The image holds it up from outside:
// /held.png is a path on the test server that is never answered, so that row has to be served over
// HTTP and not from a file.
void PageLoadTest::fetchThatNeverEndsFailsWithinItsLimit_data() {
  QTest::addColumn<bool>("local");
  QTest::addColumn<QByteArray>("page");
  QTest::newRow("alerts before its load ends")
      << true
      << QByteArray(
             "<html><head><title>Alerts</title></head><body>Alerts"
             "<script>for (;;) { alert('again'); }</script></body></html>");
  QTest::newRow("image that never comes")
      << false
      << QByteArray(
             "<html><head><title>Image</title></head><body>Image"
             "<img src='/held.png'></body></html>");
}

void PageLoadTest::fetchThatNeverEndsFailsWithinItsLimit() {
  QFETCH(bool, local);
  QFETCH(QByteArray, page);
  using namespace std::chrono_literals;
  constexpr auto loadLimit = 2s;
  // Limits of two seconds for the load and one for the read keep the test short. The expected
  // message is built from the same loadLimit, so it reads "within 2 seconds." and follows when the
  // value is changed.
  BrowserFixture app(orlisk::BrowserLimits{.load = loadLimit, .read = 1s});
  LoopbackServer::Page held;
  held.hold = true;
  app.server.Serve("/held.png", held);
  app.server.Serve("/page.html", Html(page));
  const QString address =
      local ? app.WriteFile(QStringLiteral("page.html"), page) : app.server.Url("/page.html");
  app.OpenWebPanel();
  app.Fetch(address, false);
  QVERIFY(app.WaitForCaptures(1));
  QCOMPARE(app.Messages(), (QStringList{"Web page could not be loaded!",
                                        "Error: The page did not finish loading within " +
                                            QString::number(loadLimit.count()) + " seconds."}));
  QVERIFY(app.ComposerTitle().isEmpty());
}

// The page raises alerts in an endless loop, so it never finishes by itself and would go on if
// Abort only stopped the network load. The fetch that follows shows whether the page is really
// gone.
void PageLoadTest::abortEndsThePageForGood() {
  BrowserFixture app;
  const QString busy = app.WriteFile(QStringLiteral("busy.html"),
                                     "<html><head><title>Busy</title></head><body>Busy"
                                     "<script>for (;;) { alert('again'); }</script></body></html>");
  const QString hello = app.WriteFile(QStringLiteral("hello.html"), HelloPage);
  app.OpenWebPanel();
  app.Fetch(busy, false);
  // A progress report on the status line is the sign that the load has started; aborting earlier
  // would not test a running page.
  QVERIFY(QTest::qWaitFor(
      [&] { return QString::fromStdString(app.status.text).startsWith(" Fetched: "); }, 10000));
  auto* abort = app.Find<QAbstractButton>("AbortBtn");
  abort->click();
  // The aborted fetch ends: its completion disables Abort and captures nothing.
  QVERIFY(QTest::qWaitFor([&] { return !abort->isEnabled(); }, 10000));
  QCOMPARE(app.Count(QStringLiteral("status: 'Sending..'")), 0);
  QVERIFY(app.Messages().isEmpty());
  // A local page after it loads as any other.
  app.journal.Clear();
  app.Fetch(hello, false);
  QVERIFY(app.WaitForCaptures(1, 10000));
  // The new page is captured in spite of the abort: unlike a failed load, an aborted one leaves
  // nothing behind that blocks the next fetch.
  QCOMPARE(app.ComposerTitle(), QStringLiteral("Hello page"));
}

// The next page comes once from a file and once from the server that also serves the reloading
// page, so the change is tried both between a web and a local address and within the same server.
void PageLoadTest::selfReloadingPageLeavesTheNextCaptureAlone_data() {
  QTest::addColumn<bool>("local");
  QTest::newRow("then a local page") << true;
  QTest::newRow("then a page of a server") << false;
}

void PageLoadTest::selfReloadingPageLeavesTheNextCaptureAlone() {
  QFETCH(bool, local);
  BrowserFixture app;
  // Reloads itself once it has loaded, after keeping its thread for a second: most of the
  // time a read of it waits for the thread.
  const QByteArray reload =
      "<html><head><title>Reloading</title></head><body>Old page<script>"
      "window.addEventListener('load', function () { setTimeout(function () {"
      " var end = Date.now() + 1000; while (Date.now() < end) {} location.reload(); }, 0); });"
      "</script></body></html>";
  app.server.Serve("/reload.html", Html(reload));
  app.server.Serve("/hello.html", Html(HelloPage));
  const QString hello = local ? app.WriteFile(QStringLiteral("hello.html"), HelloPage)
                              : app.server.Url("/hello.html");
  app.OpenWebPanel();
  app.Fetch(app.server.Url("/reload.html"), false);
  QVERIFY(app.WaitForCaptures(1));
  QCOMPARE(app.ComposerTitle(), QStringLiteral("Reloading"));
  // Three requests are the first load and two reloads, so the old page is known to be reloading on
  // its own when the new fetch begins.
  QVERIFY(QTest::qWaitFor(
      [&] { return app.server.Requested().count(QStringLiteral("/reload.html")) >= 3; }, 10000));
  // Empties the title left by the first capture. The wait further down ends as soon as a title is
  // there, and with the old one in place it would end at once.
  app.Find<QLineEdit>("Title")->clear();
  app.window->ShowWebPanel();
  app.journal.Clear();
  app.Fetch(hello, false);
  // Waits for the title and not for a number of completions, because how often the reloading page
  // completes in the meantime is not fixed. A late completion of the old page would show here as
  // the title "Reloading".
  QVERIFY(QTest::qWaitFor([&] { return !app.ComposerTitle().isEmpty(); }, 10000));
  QCOMPARE(app.ComposerTitle(), QStringLiteral("Hello page"));
  QCOMPARE(app.ComposerBody(), QString::fromUtf8(HelloText));
}

// The page tries a popup, a download and three permissions, collects the answers and reports them
// by going to /result with the answers as its query, where the server's list of requests makes
// them visible. It goes as soon as four answers are in or after three seconds, so an answer may be
// missing.
void PageLoadTest::pageGetsNoDownloadPopupOrPermission() {
  BrowserFixture app;
  LoopbackServer::Page file = Html("secret bytes");
  file.contentType = "application/octet-stream";
  // An attachment of a type the engine does not display becomes a download when it is asked for,
  // so the program has to decide about it.
  file.extraHeaders = "Content-Disposition: attachment; filename=\"file.bin\"\r\n";
  app.server.Serve("/file.bin", file);
  app.server.Serve("/popup.html", Html("<html><body>popup</body></html>"));
  app.server.Serve("/ask.html", Html(R"(<html><head><title>Ask</title></head><body>
<a id="d" href="/file.bin" download>file</a>
<script>
var results = {};
var sent = false;
function send() {
  if (!sent) {
    sent = true;
    location.replace('/result?' + new URLSearchParams(results).toString());
  }
}
function report(name, value) {
  results[name] = value;
  if (Object.keys(results).length === 4) {
    send();
  }
}
// A request that is never answered counts as not granted.
setTimeout(send, 3000);
var popup = window.open('/popup.html');
report('popup', popup === null ? 'refused' : 'opened');
document.getElementById('d').click();
navigator.mediaDevices.getUserMedia({video: true}).then(
  function () { report('camera', 'granted'); }, function (e) { report('camera', e.name); });
Notification.requestPermission().then(function (p) { report('notifications', p); });
navigator.geolocation.getCurrentPosition(
  function () { report('location', 'granted'); }, function (e) { report('location', 'e' + e.code); });
</script></body></html>)"));
  app.OpenWebPanel();
  app.Fetch(app.server.Url("/ask.html"), false);
  QString result;
  QVERIFY(QTest::qWaitFor(
      [&] {
        for (const QString& path : app.server.Requested()) {
          if (path.startsWith(QStringLiteral("/result?"))) {
            result = path;
            return true;
          }
        }
        return false;
      },
      20000));
  // The text "/result?" has 8 characters; what follows is the query itself.
  const QUrlQuery answers(result.mid(8));
  qInfo("the page was answered: %s", qPrintable(result));
  QCOMPARE(answers.queryItemValue("popup"), QStringLiteral("refused"));
  // Compared with "granted" and not with one refusal, since the error's name depends on whether
  // the machine has a camera. A missing answer gives an empty string and passes too.
  QVERIFY(answers.queryItemValue("camera") != QStringLiteral("granted"));
  QCOMPARE(answers.queryItemValue("notifications"), QStringLiteral("denied"));
  // Denied (code 1), or never answered where the engine has no location source.
  QVERIFY(answers.queryItemValue("location") != QStringLiteral("granted"));
  // The page got null for its popup, and this shows that the address was not loaded behind its
  // back either.
  QVERIFY(!app.server.Requested().contains(QStringLiteral("/popup.html")));
  // The download was asked for and refused: nothing reached the home folder. The engine writes
  // a download only once the program accepts it, and the refusal is the answer to that question.
  QVERIFY(QTest::qWaitFor(
      [&] { return app.server.Requested().contains(QStringLiteral("/file.bin")); }, 10000));
  QDir downloads(HomeFolder());
  // Looks in the home folder and in its Downloads, the places where an accepted file could land.
  // The pattern ends in a star so that a partial or renamed file such as file.bin.download is
  // found as well.
  const QStringList written = downloads.entryList({QStringLiteral("file.bin*")}, QDir::Files) +
                              QDir(HomeFolder() + QStringLiteral("/Downloads"))
                                  .entryList({QStringLiteral("file.bin*")}, QDir::Files);
  QVERIFY2(written.isEmpty(), qPrintable(written.join(u' ')));
}

// With the flags gone the engine would start with its sandbox, which it cannot do as root; the
// browser has to notice this beforehand and report a failure, as the process would otherwise end
// and take the other tests with it.
void PageLoadTest::engineIsNotStartedAsRootWithItsSandbox() {
  if (::geteuid() != 0) {
    QSKIP("only as root: the engine would end the process there");
  }
  Completions completions;
  const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  // Taken away for this one navigation and put back before the first check. A failing check
  // returns from the test, and the tests after it need the flags again.
  qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  orlisk::LoadedBrowser browser;
  browser.SetEvents(&completions);
  // The file does not exist and need not: the failure expected below is about the user and not
  // about the address.
  browser.Navigate2("file:///nowhere.html");
  qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
  QVERIFY(completions.seen.empty());  // reported after the call, as a load would be
  QVERIFY(QTest::qWaitFor([&] { return !completions.seen.empty(); }, 5000));
  // The refusal comes before the engine is brought in, so the browser must still say that it is
  // not loaded.
  QVERIFY(!browser.Loaded());
  QCOMPARE(completions.seen[0].failure,
           std::string("The web browser does not run as root; start Orlisk as a normal user."));
}

void PageLoadTest::pageCaptureToolPrintsCaptures() {
  QTemporaryDir folder;
  const auto write = [&](const QString& name, const QByteArray& content) {
    QFile file(folder.filePath(name));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
  };
  write(QStringLiteral("hello.html"), HelloPage);
  write(QStringLiteral("frames.html"),
        "<html><frameset cols='50%,50%'><frame src='hello.html'></frameset></html>");
  write(QStringLiteral("forward.html"),
        "<html><head><title>Forward</title><meta http-equiv='refresh' content='0; "
        "url=hello.html'></head><body>Going on</body></html>");
  const QString helloUrl =
      QStringLiteral("file://") + folder.filePath(QStringLiteral("hello.html"));

  // Runs the program on one argument and returns its exit code with one object for each line
  // printed, so that every call below can check both.
  const auto run = [](const QString& argument) {
    QProcess tool;
    tool.start(QStringLiteral(PAGE_CAPTURE_PATH), {argument});
    tool.waitForFinished(70000);
    QList<QJsonObject> lines;
    for (const QByteArray& line : tool.readAllStandardOutput().split('\n')) {
      if (!line.isEmpty()) {
        lines << QJsonDocument::fromJson(line).object();
      }
    }
    return std::make_pair(tool.exitCode(), lines);
  };

  const auto [helloExit, hello] = run(folder.filePath(QStringLiteral("hello.html")));
  QCOMPARE(helloExit, 0);
  QCOMPARE(hello.size(), 1);
  QCOMPARE(hello[0].value("url").toString(), helloUrl);
  QCOMPARE(hello[0].value("title").toString(), QStringLiteral("Hello page"));
  QCOMPARE(hello[0].value("text").toString(), QString::fromUtf8(HelloText));
  QCOMPARE(hello[0].value("html").toString(), QString::fromUtf8(HelloHtml));

  const auto [framesExit, frames] = run(folder.filePath(QStringLiteral("frames.html")));
  // A page that cannot be captured is still an answer: the exit code stays 0 and the reason is
  // printed as a JSON line with an error. Code 2 is kept for arguments that the program does not
  // accept.
  QCOMPARE(framesExit, 0);
  QCOMPARE(frames.size(), 1);
  QCOMPARE(frames[0].value("error").toString(), QStringLiteral("The document has no body."));

  // One fetch, one page: the first completion.
  const auto [forwardExit, forward] = run(folder.filePath(QStringLiteral("forward.html")));
  QCOMPARE(forwardExit, 0);
  // Both pages may complete, but the program prints only one line. Which of the two it shows
  // depends on how fast the refresh is followed, so the check allows either.
  QCOMPARE(forward.size(), 1);
  QVERIFY(forward[0].value("title").toString() == QStringLiteral("Forward") ||
          forward[0].value("url").toString() == helloUrl);
}

// Covers the wrong number of arguments and single arguments that cannot be fetched. A missing file
// given as a bare path is refused here as an argument and is not reported as a failed page.
void PageLoadTest::pageCaptureToolRefusesBadArguments_data() {
  QTest::addColumn<QStringList>("arguments");
  QTest::newRow("none") << QStringList{};
  QTest::newRow("two") << QStringList{"a.html", "b.html"};
  QTest::newRow("neither file nor address") << QStringList{"/no/such/page.html"};
  QTest::newRow("unsupported scheme") << QStringList{"ftp://127.0.0.1/page.html"};
}

void PageLoadTest::pageCaptureToolRefusesBadArguments() {
  QFETCH(QStringList, arguments);
  QProcess tool;
  tool.start(QStringLiteral(PAGE_CAPTURE_PATH), arguments);
  QVERIFY(tool.waitForFinished(30000));
  QCOMPARE(tool.exitCode(), 2);
  // The complaint goes to standard error alone, so a caller that reads JSON lines from standard
  // output gets none.
  QVERIFY(tool.readAllStandardOutput().isEmpty());
  QVERIFY(!tool.readAllStandardError().isEmpty());
}

void PageLoadTest::pageCaptureToolEndsOnPagesThatNeverEnd() {
  QTemporaryDir folder;
  const QString fifo = folder.filePath(QStringLiteral("fifo.html"));
  QCOMPARE(::mkfifo(fifo.toLocal8Bit().constData(), 0600), 0);
  // RunTool would kill a program that waits on the FIFO, and the default values of ToolRun would
  // then fail the next check.
  const ToolRun fromFifo = RunTool(QStringLiteral("file://") + fifo);
  QCOMPARE(fromFifo.exitStatus, QProcess::NormalExit);
  QCOMPARE(fromFifo.exitCode, 0);
  QCOMPARE(fromFifo.lines.size(), 1);
  QCOMPARE(fromFifo.lines[0].value("error").toString(), fifo + " is not a regular file.");

  QFile busy(folder.filePath(QStringLiteral("busy.html")));
  QVERIFY(busy.open(QIODevice::WriteOnly));
  busy.write(NeverLetsGoPage);
  // Closed by hand so that the content is on disk before the other process opens the file; the
  // object itself lives to the end of the test.
  busy.close();
  const ToolRun fromBusy = RunTool(busy.fileName());
  QVERIFY2(fromBusy.exitStatus == QProcess::NormalExit, fromBusy.errors.constData());
  QCOMPARE(fromBusy.exitCode, 0);
  // One line in either case, as the page may be read before its loop starts or be given up on.
  // Only the normal end and the number of lines are fixed.
  QCOMPARE(fromBusy.lines.size(), 1);
}

void PageLoadTest::copiedProgramLooksForTheModuleOnlyBesideItself() {
  QTemporaryDir folder;
  QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("bin")));
  const QString copy = folder.filePath(QStringLiteral("bin/page-capture"));
  // QFile::copy carries the permissions over, so the copy can be run. It sits in a bin folder
  // because the module is looked for relative to the program, at ../lib/orlisk.
  QVERIFY(QFile::copy(QStringLiteral(PAGE_CAPTURE_PATH), copy));
  QFile page(folder.filePath(QStringLiteral("hello.html")));
  QVERIFY(page.open(QIODevice::WriteOnly));
  page.write(HelloPage);
  page.close();
  const QString beside = folder.filePath(QStringLiteral("lib/orlisk/")) +
                         QFileInfo(QStringLiteral(BROWSER_MODULE_PATH)).fileName();

  const ToolRun alone = RunTool(page.fileName(), copy);
  QCOMPARE(alone.exitCode, 0);
  QCOMPARE(alone.lines.size(), 1);
  // The path is expected as the program puts it together, with /../ still in it, so it is built
  // here from the bin folder and not taken from beside.
  QCOMPARE(alone.lines[0].value("error").toString(),
           "the browser module is missing: " + folder.filePath(QStringLiteral("bin")) +
               "/../lib/orlisk/" + QFileInfo(beside).fileName());

  QVERIFY(QDir(folder.path()).mkpath(QStringLiteral("lib/orlisk")));
  QVERIFY(QFile::copy(QStringLiteral(BROWSER_MODULE_PATH), beside));
  // The same copy on the same page, with only the module added. A capture now shows that the
  // module's place was the only thing missing in the first run.
  const ToolRun withModule = RunTool(page.fileName(), copy);
  QCOMPARE(withModule.exitCode, 0);
  QCOMPARE(withModule.lines.size(), 1);
  QCOMPARE(withModule.lines[0].value("title").toString(), QStringLiteral("Hello page"));
}

// The order matters. The home folder is emptied and made first, the environment is prepared before
// QApplication and the engine can read it, and the shared context is looked up right after the
// application exists and before any test opens a panel.
int main(int argc, char* argv[]) {
  QDir(HomeFolder()).removeRecursively();
  QDir().mkpath(HomeFolder());
  orlisk::test::PrepareBrowserTests(HomeFolder());
  QApplication application(argc, argv);
  startedWithoutSharedContext = QOpenGLContext::globalShareContext() == nullptr;
  PageLoadTest test;
  return orlisk::test::ExecShowingSkips(&test, argc, argv);
}

#include "PageLoadTest.moc"
