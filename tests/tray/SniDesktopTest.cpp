// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// The program's icon through a StatusNotifierItem host: sway headless with waybar's tray, which
// is the session bus's StatusNotifierWatcher, and the real orlisk on organizer-sim. The test
// reads the icon and its menu over the bus and does what the host does on a click and on a
// menu entry; it reads the program's window through the compositor.

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>
#include <filesystem>
#include <fstream>
#include <memory>

#include "sim/harness/SimulatorProcess.h"
#include "support/QtTestSkips.h"
#include "support/SwaySession.h"

namespace {

namespace fs = std::filesystem;
using orlisk::test::SessionChild;
using orlisk::test::SwaySession;

constexpr int Patience = 15000;  // ms, for a window or an icon to come, under sanitizers
constexpr int BarHeight = 24;
const QString Watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString ItemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString Properties = QStringLiteral("org.freedesktop.DBus.Properties");

// An entry of a dbusmenu layout.
struct MenuEntry {
  int id = 0;
  QString label;
};

void ReadMenu(const QDBusArgument& item, QList<MenuEntry>& entries) {
  int id = 0;
  QVariantMap properties;
  item.beginStructure();
  item >> id >> properties;
  if (properties.contains(QStringLiteral("label"))) {
    entries << MenuEntry{id, properties.value(QStringLiteral("label")).toString()};
  }
  item.beginArray();
  while (!item.atEnd()) {
    QDBusVariant child;
    item >> child;
    ReadMenu(child.variant().value<QDBusArgument>(), entries);
  }
  item.endArray();
  item.endStructure();
}

// The distinct colours of the bar along the top of the output, where waybar shows the icons.
qsizetype BarColours(SwaySession& sway) {
  const QImage bar = sway.Screenshot()
                         .copy(0, 0, SwaySession::OutputWidth, BarHeight)
                         .convertToFormat(QImage::Format_RGB32);
  QSet<QRgb> colours;
  for (int y = 0; y < bar.height(); ++y) {
    for (int x = 0; x < bar.width(); ++x) {
      colours.insert(bar.pixel(x, y));
    }
  }
  return colours.size();
}

class SniDesktopTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void iconTipClickAndMenuThroughTheHost();
  void withoutAHostTheWindowShows();

 private:
  [[nodiscard]] fs::path Folder() const { return fs::path(folder_->path().toStdString()); }
  bool StartHost();
  void StartProgram();
  [[nodiscard]] QString ProgramLog() const;
  // The program's main window as the compositor shows it.
  [[nodiscard]] bool WindowShown();
  [[nodiscard]] QVariant ItemProperty(const QString& name);
  [[nodiscard]] QStringList RegisteredItems();
  QDBusMessage Call(const QString& path, const QString& interface, const QString& method,
                    const QVariantList& arguments);

  std::unique_ptr<QTemporaryDir> folder_;
  std::unique_ptr<SwaySession> sway_;
  std::unique_ptr<orlisk::sim::SimulatorProcess> sim_;
  std::unique_ptr<SessionChild> host_;
  std::unique_ptr<SessionChild> program_;
  std::optional<QDBusConnection> bus_;
  QString itemService_;
  QString itemPath_;
};

void SniDesktopTest::init() {
  folder_ = std::make_unique<QTemporaryDir>(QStringLiteral("/tmp/orlisk-sni-XXXXXX"));
  QVERIFY(folder_->isValid());
  sway_ = std::make_unique<SwaySession>();
  if (!sway_->Started()) {
    QSKIP(qPrintable(QStringLiteral("SKIPPED: ") + QString::fromStdString(sway_->Problem())));
  }
  bus_ = QDBusConnection::connectToBus(QString::fromStdString(sway_->BusAddress()),
                                       QString::fromLatin1(QTest::currentTestFunction()));
  QVERIFY(bus_->isConnected());
  const fs::path link = Folder() / "avigo";
  sim_ = orlisk::sim::StartReadySimulator(Folder(), link.string(), (Folder() / "store").string(), 0,
                                          "sni test");
  QVERIFY(sim_ != nullptr);
  // COM1 is the simulator's link, as `orlisk --set-port 1 LINK` leaves the settings.
  fs::create_directories(Folder() / "config" / "Orlisk");
  std::ofstream(Folder() / "config" / "Orlisk" / "Orlisk.conf")
      << "[Configuration]\nComPort=\" 1\"\nShowSysTray=YES\n\n[Ports]\nCOM1=" << link.string()
      << "\n";
}

void SniDesktopTest::cleanup() {
  program_.reset();
  host_.reset();
  if (bus_) {
    QDBusConnection::disconnectFromBus(bus_->name());
    bus_.reset();
  }
  sim_.reset();
  sway_.reset();
  folder_.reset();
}

bool SniDesktopTest::StartHost() {
  // A bar of the test's own with the tray alone.
  const std::string config = R"({"layer": "top", "position": "top", "height": )" +
                             std::to_string(BarHeight) +
                             R"(, "modules-right": ["tray"], "tray": {"icon-size": 16}})";
  std::ofstream(Folder() / "waybar.json") << config << "\n";
  std::ofstream(Folder() / "waybar.css") << "window#waybar { background: #303030; }\n";
  host_ = sway_->Launch({"waybar", "-c", (Folder() / "waybar.json").string(), "-s",
                         (Folder() / "waybar.css").string()},
                        Folder() / "waybar.log");
  // Qt chooses the bus for its icons once, when it first looks: the host comes first.
  return orlisk::test::Eventually(
      [this] {
        return bus_->interface()->isServiceRegistered(Watcher).value() &&
               Call(QStringLiteral("/StatusNotifierWatcher"), Properties, QStringLiteral("Get"),
                    {Watcher, QStringLiteral("IsStatusNotifierHostRegistered")})
                   .arguments()
                   .value(0)
                   .value<QDBusVariant>()
                   .variant()
                   .toBool();
      },
      std::chrono::milliseconds(Patience));
}

void SniDesktopTest::StartProgram() {
  program_ = sway_->Launch({ORLISK_PROGRAM}, Folder() / "orlisk.log",
                           {"XDG_CONFIG_HOME=" + (Folder() / "config").string(),
                            "XDG_DATA_HOME=" + (Folder() / "data").string()});
}

QString SniDesktopTest::ProgramLog() const {
  QFile log(folder_->filePath(QStringLiteral("orlisk.log")));
  return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

bool SniDesktopTest::WindowShown() {
  for (const orlisk::test::SwayView& view : sway_->Views()) {
    if (view.appId == QLatin1String("org.orlisk.Orlisk") &&
        view.name.startsWith(QLatin1String("Orlisk ("))) {
      return true;
    }
  }
  return false;
}

QDBusMessage SniDesktopTest::Call(const QString& path, const QString& interface,
                                  const QString& method, const QVariantList& arguments) {
  const QString service = path == QLatin1String("/StatusNotifierWatcher") ? Watcher : itemService_;
  QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
  message.setArguments(arguments);
  return bus_->call(message, QDBus::Block, Patience);
}

QStringList SniDesktopTest::RegisteredItems() {
  return Call(QStringLiteral("/StatusNotifierWatcher"), Properties, QStringLiteral("Get"),
              {Watcher, QStringLiteral("RegisteredStatusNotifierItems")})
      .arguments()
      .value(0)
      .value<QDBusVariant>()
      .variant()
      .toStringList();
}

QVariant SniDesktopTest::ItemProperty(const QString& name) {
  return Call(itemPath_, Properties, QStringLiteral("Get"), {ItemInterface, name})
      .arguments()
      .value(0)
      .value<QDBusVariant>()
      .variant();
}

void SniDesktopTest::iconTipClickAndMenuThroughTheHost() {
  if (!SwaySession::OnPath("waybar")) {
    QSKIP("SKIPPED: waybar is not installed; install waybar (scripts/deps.sh)");
  }
  QVERIFY2(StartHost(), "waybar did not become the session's StatusNotifierWatcher");
  // The bar without icons: its background.
  qsizetype plain = 0;
  QTRY_VERIFY_WITH_TIMEOUT((plain = BarColours(*sway_)) > 0, Patience);
  StartProgram();
  QTRY_VERIFY2_WITH_TIMEOUT(!RegisteredItems().isEmpty(), qPrintable(ProgramLog()), Patience);
  // The watcher names an item by its bus name and object path.
  const QString item = RegisteredItems().constFirst();
  const auto slash = item.indexOf(QLatin1Char('/'));
  itemService_ = slash > 0 ? item.left(slash) : item;
  itemPath_ = slash > 0 ? item.mid(slash) : QStringLiteral("/StatusNotifierItem");

  // The tip as the program sets it: the item's title, and the title of its tooltip.
  QCOMPARE(ItemProperty(QStringLiteral("Title")).toString(), QStringLiteral("Orlisk"));
  QString iconName;
  QString tipTitle;
  QString tipText;
  const QDBusArgument tip = ItemProperty(QStringLiteral("ToolTip")).value<QDBusArgument>();
  tip.beginStructure();
  tip >> iconName;
  tip.beginArray();
  while (!tip.atEnd()) {
    int width = 0;
    int height = 0;
    QByteArray pixels;
    tip.beginStructure();
    tip >> width >> height >> pixels;
    tip.endStructure();
  }
  tip.endArray();
  tip >> tipTitle >> tipText;
  tip.endStructure();
  QCOMPARE(tipTitle, QStringLiteral("Orlisk"));
  QVERIFY(!ItemProperty(QStringLiteral("IconPixmap")).isNull());
  // The host draws the icon: the bar gains the picture's colours.
  QTRY_VERIFY2_WITH_TIMEOUT(BarColours(*sway_) > plain + 8, "the bar shows no icon", Patience);
  // Its answers come from its event loop, past the start: the window stays in the tray.
  QVERIFY2(!WindowShown(), "the program should start with its icon alone");

  // A click on the icon: the host asks the item to activate.
  Call(itemPath_, ItemInterface, QStringLiteral("Activate"), {0, 0});
  QTRY_VERIFY2_WITH_TIMEOUT(WindowShown(), "a click on the icon showed no window", Patience);

  // The compositor's close: the window goes back to the tray, the program goes on.
  QVERIFY(sway_->Command("[app_id=org.orlisk.Orlisk] kill"));
  QTRY_VERIFY2_WITH_TIMEOUT(!WindowShown(), "the close did not hide the window", Patience);
  QVERIFY2(program_->Running(), qPrintable(ProgramLog()));

  const QString menuPath = ItemProperty(QStringLiteral("Menu")).value<QDBusObjectPath>().path();
  QVERIFY(!menuPath.isEmpty());
  const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");
  const QDBusMessage layout =
      Call(menuPath, menuInterface, QStringLiteral("GetLayout"), {0, -1, QStringList()});
  QCOMPARE(layout.type(), QDBusMessage::ReplyMessage);
  QList<MenuEntry> entries;
  ReadMenu(layout.arguments().value(1).value<QDBusArgument>(), entries);
  QStringList labels;
  for (const MenuEntry& entry : entries) {
    labels << entry.label;
  }
  QCOMPARE(labels, QStringList({QStringLiteral("Show Orlisk"), QStringLiteral("Quit")}));
  auto choose = [&](int index) {
    Call(menuPath, menuInterface, QStringLiteral("Event"),
         {entries[index].id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
  };
  choose(0);
  QTRY_VERIFY2_WITH_TIMEOUT(WindowShown(), "\"Show Orlisk\" showed no window", Patience);
  choose(1);
  QVERIFY2(program_->WaitExit(std::chrono::milliseconds(Patience)), "Quit did not end the program");
  QVERIFY2(program_->ExitCode() == 0, qPrintable(ProgramLog()));
}

// No StatusNotifierWatcher on the bus and no X tray: a window hidden in the tray could never
// come back, so it shows, and its close ends the program.
void SniDesktopTest::withoutAHostTheWindowShows() {
  StartProgram();
  QTRY_VERIFY2_WITH_TIMEOUT(WindowShown(), qPrintable(ProgramLog()), Patience);
  QVERIFY(RegisteredItems().isEmpty());
  QVERIFY(sway_->Command("[app_id=org.orlisk.Orlisk] kill"));
  QVERIFY2(program_->WaitExit(std::chrono::milliseconds(Patience)),
           "the close did not end the program");
  QVERIFY2(program_->ExitCode() == 0, qPrintable(ProgramLog()));
}

}  // namespace

ORLISK_QTEST_GUILESS_MAIN(SniDesktopTest)
#include "SniDesktopTest.moc"
