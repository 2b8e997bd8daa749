// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The window on Wayland: this test is a client of sway headless (Qt's Wayland platform) with
// the real window, its panels, the real browser and the archive window. What the compositor
// shows is read back by grim and compared with what each window drew; keys come through the
// compositor (wtype); where windows and dialogs lie is read from sway's tree.

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QSet>
#include <QTimer>
#include <QtTest>
#include <memory>
#include <optional>

#include "app/ArchiveFrm.h"
#include "app/ListMemoFrm.h"
#include "app/NewMemoFrm.h"
#include "platform/QtMessageSink.h"
#include "support/MemoryArchive.h"
#include "support/QtTestSkips.h"
#include "support/SwaySession.h"
#include "tests/web/BrowserFixture.h"
#include "web/WebFrm.h"

namespace {

using orlisk::test::SwaySession;
using orlisk::test::SwayView;

constexpr int Patience = 15000;  // ms, for a window to show or draw, under sanitizers
// How far a centred window may lie from the centre: the compositor centres a window as it first
// maps it, and a dialog that then settles its size keeps its corner.
constexpr int PlacementSlack = 32;

std::unique_ptr<SwaySession> sway;  // started before the application, which connects to it

QString HomeFolder() {
  return QDir::tempPath() + QStringLiteral("/orlisk-wayland-home-") +
         QString::number(QCoreApplication::applicationPid());
}

const QByteArray HelloPage =
    "<html><head><title>Hello page</title></head>"
    "<body style=\"background: #2060c0\"><h1>Head</h1><p>Line one</p></body></html>";

// The share of pixels in which two pictures of one size agree.
double Likeness(const QImage& shown, const QImage& drawn) {
  if (shown.isNull() || shown.size() != drawn.size()) {
    return 0;
  }
  const QImage a = shown.convertToFormat(QImage::Format_RGB32);
  const QImage b = drawn.convertToFormat(QImage::Format_RGB32);
  qint64 same = 0;
  for (int y = 0; y < a.height(); ++y) {
    for (int x = 0; x < a.width(); ++x) {
      same += a.pixel(x, y) == b.pixel(x, y) ? 1 : 0;
    }
  }
  return static_cast<double>(same) / (static_cast<double>(a.width()) * a.height());
}

qsizetype Colours(const QImage& picture) {
  QSet<QRgb> colours;
  const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
  for (int y = 0; y < rgb.height(); ++y) {
    for (int x = 0; x < rgb.width(); ++x) {
      colours.insert(rgb.pixel(x, y));
    }
  }
  return colours.size();
}

bool CentredOn(const QRect& inner, const QRect& outer) {
  const QPoint offset = inner.center() - outer.center();
  return std::abs(offset.x()) <= PlacementSlack && std::abs(offset.y()) <= PlacementSlack;
}

QString Describe(const QRect& r) {
  return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Ends the event loop (with 1) once a close has reached the window and the loop has gone round
// twice after it: a quit that the close set off comes before that.
class CloseWatch : public QObject {
 public:
  explicit CloseWatch(QWidget& window) { window.windowHandle()->installEventFilter(this); }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Close) {
      QTimer::singleShot(
          0, this, [this] { QTimer::singleShot(0, this, [] { QCoreApplication::exit(1); }); });
    }
    return false;
  }
};

// Runs the event loop around an action; true when the program ended there, as it does when its
// last window closes, false when it went on past a close or the bound.
bool ProgramEnds(QWidget& window, const std::function<void()>& action) {
  const CloseWatch watch(window);
  QTimer guard;  // stops with this frame, so it never ends a later loop
  guard.setSingleShot(true);
  QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
  guard.start(Patience);
  QTimer::singleShot(0, qApp, action);
  return QApplication::exec() == 0;
}

class WaylandWindowTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void mainWindowDrawsAndTakesKeys();
  void memoBrowserDrawsAndTakesKeys();
  void webPanelEngineStartsAndCaptures();
  void archiveWindowOpensDrawsAndTakesKeys();
  void dialogsAreCentred();
  void compositorCloseHidesOnlyInTheTray_data();
  void compositorCloseHidesOnlyInTheTray();
  void quitClosesTheWindowInTheTray();

 private:
  void Start();
  // The window as sway shows it, once it has the window's size.
  std::optional<SwayView> Shown(QWidget& window);
  // Whether the screen shows what window drew, within a bound.
  bool ShowsWhatItDrew(QWidget& window);
  // Focuses window through the compositor, puts the focus in box and types text.
  bool TypeInto(QWidget& window, QLineEdit& box, const std::string& text);
  // The view of the modal dialog that run opens, and its parent's view; the dialog is then
  // closed.
  std::optional<std::pair<SwayView, SwayView>> ModalPlacement(const std::function<void()>& run);

  std::unique_ptr<orlisk::test::MemoryArchiveService> archive_;
  std::unique_ptr<orlisk::test::BrowserFixture> app_;
};

void WaylandWindowTest::init() {
  if (!sway->Started()) {
    QSKIP(qPrintable(QStringLiteral("SKIPPED: ") + QString::fromStdString(sway->Problem())));
  }
  QCOMPARE(QGuiApplication::platformName(), QStringLiteral("wayland"));
  archive_ = std::make_unique<orlisk::test::MemoryArchiveService>();
  app_ = std::make_unique<orlisk::test::BrowserFixture>();
}

void WaylandWindowTest::cleanup() {
  app_.reset();
  archive_.reset();
  // The next test starts on an empty desktop: a window of this one, going, has the same title.
  if (sway->Started()) {
    QVERIFY(QTest::qWaitFor([] { return sway->Views().empty(); }, Patience));
  }
}

void WaylandWindowTest::Start() {
  app_->window =
      orlisk::AppWiring(app_->platform.Platform(), app_->gate, *archive_).Window(app_->link);
  app_->browser.Attach(app_->window->webPanel()->previewHost());
  app_->window->Load();
  app_->window->show();
}

std::optional<SwayView> WaylandWindowTest::Shown(QWidget& window) {
  std::optional<SwayView> view;
  const bool shown = QTest::qWaitFor(
      [&] {
        view = sway->View(window.windowTitle());
        return view && view->content.size() == window.size();
      },
      Patience);
  return shown ? view : std::nullopt;
}

bool WaylandWindowTest::ShowsWhatItDrew(QWidget& window) {
  QImage shown;
  // The compositor shows a frame once the window has committed it, and places a new window
  // once it knows its size: both are read again until they agree.
  const bool same = QTest::qWaitFor(
      [&] {
        const std::optional<SwayView> view = sway->View(window.windowTitle());
        if (!view || view->content.size() != window.size()) {
          return false;
        }
        shown = sway->Screenshot().copy(view->content);
        return Likeness(shown, window.grab().toImage()) >= 0.9;
      },
      Patience);
  // Drawn, not blank: the window's text, edges and fields in more than a few colours.
  return same && Colours(shown) > 8;
}

bool WaylandWindowTest::TypeInto(QWidget& window, QLineEdit& box, const std::string& text) {
  const std::optional<SwayView> view = Shown(window);
  if (!view || !sway->Command("[con_id=" + std::to_string(view->id) + "] focus")) {
    return false;
  }
  if (!QTest::qWaitFor([&] { return window.isActiveWindow(); }, Patience)) {
    return false;
  }
  box.setFocus();
  return sway->Type(text);
}

std::optional<std::pair<SwayView, SwayView>> WaylandWindowTest::ModalPlacement(
    const std::function<void()>& run) {
  std::optional<std::pair<SwayView, SwayView>> found;
  QTimer poll;
  int waited = 0;
  // Runs inside the dialog's own event loop.
  QObject::connect(&poll, &QTimer::timeout, [&] {
    auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr) {
      return;
    }
    waited += poll.interval();
    const std::optional<SwayView> view = sway->View(dialog->windowTitle());
    const std::optional<SwayView> parent = dialog->parentWidget() != nullptr
                                               ? sway->View(dialog->parentWidget()->windowTitle())
                                               : std::nullopt;
    if (view && parent && view->content.size() == dialog->size()) {
      found.emplace(*view, *parent);
      dialog->reject();
    } else if (waited > Patience) {
      dialog->reject();
    }
  });
  poll.start(50);
  run();
  return found;
}

// The main window with the composer, as the program starts: shown by the compositor as it
// drew itself, and a title typed on the keyboard lands in the composer and on the screen.
void WaylandWindowTest::mainWindowDrawsAndTakesKeys() {
  Start();
  orlisk::OrliskMain& window = *app_->window;
  QVERIFY2(ShowsWhatItDrew(window), "the screen does not show the window as it drew itself");
  const std::optional<SwayView> view = Shown(window);
  QVERIFY(view);
  QVERIFY2(QRect(0, 0, SwaySession::OutputWidth, SwaySession::OutputHeight).contains(view->rect),
           qPrintable(Describe(view->rect)));

  QLineEdit& title = *window.composer()->title();
  const QImage empty = title.grab().toImage();
  QVERIFY(TypeInto(window, title, "Wayland memo"));
  QTRY_COMPARE_WITH_TIMEOUT(title.text(), QStringLiteral("Wayland memo"), Patience);
  // The box on the screen comes to show the title, not the empty box.
  double withTitle = 0;
  double withoutTitle = 0;
  const bool shown = QTest::qWaitFor(
      [&] {
        const std::optional<SwayView> now = sway->View(window.windowTitle());
        if (!now) {
          return false;
        }
        const QImage box = sway->Screenshot().copy(
            QRect(now->content.topLeft() + title.mapTo(&window, QPoint(0, 0)), title.size()));
        withTitle = Likeness(box, title.grab().toImage());
        withoutTitle = Likeness(box, empty);
        // The letters are a small part of the box: some hundred pixels of its thousands.
        return withTitle >= 0.98 && (withTitle - withoutTitle) * box.width() * box.height() > 100;
      },
      Patience);
  QVERIFY2(shown, qPrintable(QStringLiteral("the typed title is not on the screen: %1 %2")
                                 .arg(withTitle)
                                 .arg(withoutTitle)));
}

void WaylandWindowTest::memoBrowserDrawsAndTakesKeys() {
  Start();
  QVERIFY(ShowsWhatItDrew(*app_->window));
  const QImage composer = app_->window->grab().toImage();
  app_->window->ShowMemoList();
  QVERIFY(app_->window->memoBrowser()->isVisible());
  QVERIFY2(ShowsWhatItDrew(*app_->window), "the screen does not show the memo browser");
  QVERIFY(Likeness(app_->window->grab().toImage(), composer) < 0.99);
  auto* memoTitle = app_->Find<QLineEdit>("MemoTitle");
  QVERIFY(TypeInto(*app_->window, *memoTitle, "Trip"));
  QTRY_COMPARE_WITH_TIMEOUT(memoTitle->text(), QStringLiteral("Trip"), Patience);
}

// Qt WebEngine starts on Wayland and loads the page typed into the address box: its title comes
// into the composer.
void WaylandWindowTest::webPanelEngineStartsAndCaptures() {
  Start();
  const QString page = app_->WriteFile(QStringLiteral("hello.html"), HelloPage);
  app_->window->ShowWebPanel();
  QVERIFY2(app_->browser.Loaded(), app_->browser.LoadError().c_str());
  QVERIFY2(ShowsWhatItDrew(*app_->window), "the screen does not show the web panel");
  // The address typed on the keyboard; the page goes to the composer.
  app_->Find<QRadioButton>("MemoOpt")->click();
  QLineEdit& address = *app_->Find<QComboBox>("url")->lineEdit();
  QVERIFY(TypeInto(*app_->window, address, page.toStdString()));
  QTRY_COMPARE_WITH_TIMEOUT(address.text(), page, Patience);
  app_->Find<QPushButton>("Command4")->click();
  QVERIFY(app_->WaitForCaptures(1));
  QCOMPARE(app_->ComposerTitle(), QStringLiteral("Hello page"));
  QVERIFY2(app_->Messages().isEmpty(), qPrintable(app_->Messages().join(QLatin1Char('\n'))));
  QVERIFY(ShowsWhatItDrew(*app_->window));
}

void WaylandWindowTest::archiveWindowOpensDrawsAndTakesKeys() {
  Start();
  const std::optional<SwayView> main = Shown(*app_->window);
  QVERIFY(main);
  app_->window->ShowArchive();
  orlisk::ArchiveFrm* archive = app_->window->archiveWindow();
  QVERIFY(archive != nullptr);
  QVERIFY2(ShowsWhatItDrew(*archive), "the screen does not show the archive window");
  const std::optional<SwayView> view = Shown(*archive);
  QVERIFY(view);
  const QRect output(0, 0, SwaySession::OutputWidth, SwaySession::OutputHeight);
  QVERIFY2(
      output.contains(view->rect) &&
          (CentredOn(view->content, main->content) || CentredOn(view->content, output)),
      qPrintable(Describe(view->content) + QStringLiteral(" over ") + Describe(main->content)));

  auto* search = archive->findChild<QLineEdit*>(QStringLiteral("SearchBox"));
  QVERIFY(search != nullptr);
  QVERIFY(TypeInto(*archive, *search, "trip"));
  QTRY_COMPARE_WITH_TIMEOUT(search->text(), QStringLiteral("trip"), Patience);
}

// The About box and a message: each centred on the window, or on the output.
void WaylandWindowTest::dialogsAreCentred() {
  Start();
  QVERIFY(Shown(*app_->window));
  orlisk::QtMessageSink messages;
  messages.Attach(app_->window.get());
  const QRect output(0, 0, SwaySession::OutputWidth, SwaySession::OutputHeight);
  const std::vector<std::pair<const char*, std::function<void()>>> dialogs = {
      {"About", [this] { app_->window->ShowAbout(); }},
      {"message", [&messages] { messages.ShowMessage("Memo sent.", ""); }}};
  for (const auto& [name, open] : dialogs) {
    const auto placed = ModalPlacement(open);
    QVERIFY2(placed, name);
    const auto& [dialog, parent] = *placed;
    QVERIFY2(output.contains(dialog.rect) &&
                 (CentredOn(dialog.content, parent.content) || CentredOn(dialog.content, output)),
             qPrintable(QLatin1String(name) + QStringLiteral(": ") + Describe(dialog.content) +
                        QStringLiteral(" over ") + Describe(parent.content)));
  }
}

// The compositor's close (sway's kill, as its title bar's close or a panel sends it) hides a window
// that lives in the tray and ends the program otherwise, as the close box does on X.
void WaylandWindowTest::compositorCloseHidesOnlyInTheTray_data() {
  QTest::addColumn<QString>("stored");
  QTest::addColumn<bool>("ends");
  QTest::newRow("in the tray") << "YES" << false;
  QTest::newRow("option off") << "NO" << true;
}

void WaylandWindowTest::compositorCloseHidesOnlyInTheTray() {
  QFETCH(QString, stored);
  QFETCH(bool, ends);
  app_->settings.Write("Orlisk", "Configuration", "ShowSysTray", stored.toStdString());
  Start();
  orlisk::OrliskMain& window = *app_->window;
  const std::optional<SwayView> view = Shown(window);
  QVERIFY(view);
  int closed = 0;
  QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &window, [&closed] { ++closed; });
  const std::string kill = "[con_id=" + std::to_string(view->id) + "] kill";
  QCOMPARE(ProgramEnds(window, [&kill] { sway->Command(kill); }), ends);
  QVERIFY(!window.isVisible());
  QCOMPARE(closed, ends ? 1 : 0);
}

// A quit from the session or the desktop closes the window that lives in the tray, on Wayland
// too, where the compositor's close looks like the program's own.
void WaylandWindowTest::quitClosesTheWindowInTheTray() {
  app_->settings.Write("Orlisk", "Configuration", "ShowSysTray", "YES");
  Start();
  orlisk::OrliskMain& window = *app_->window;
  QVERIFY(Shown(window));
  int closed = 0;
  QObject::connect(qApp, &QGuiApplication::lastWindowClosed, &window, [&closed] { ++closed; });
  QVERIFY(ProgramEnds(window, [] { QCoreApplication::quit(); }));
  QVERIFY(!window.isVisible());
  QCOMPARE(closed, 1);
}

}  // namespace

int main(int argc, char* argv[]) {
  QDir(HomeFolder()).removeRecursively();
  QDir().mkpath(HomeFolder());
  orlisk::test::PrepareBrowserTests(HomeFolder());
  sway = std::make_unique<SwaySession>();
  if (sway->Started()) {
    sway->BecomeClient();
  } else {
    qputenv("QT_QPA_PLATFORM", "offscreen");
  }
  int status = 0;
  {
    QApplication application(argc, argv);
    WaylandWindowTest test;
    status = orlisk::test::ExecShowingSkips(&test, argc, argv);
  }
  sway.reset();
  QDir(HomeFolder()).removeRecursively();
  return status;
}

#include "WaylandWindowTest.moc"
