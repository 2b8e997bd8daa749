// SPDX-FileCopyrightText: 2026 the Orlisk developers
// SPDX-License-Identifier: MIT

// orlisk --set-port, run as a program over a scratch config folder and read back through the
// settings store, as the program reads it at start-up; and what the first word may be, with
// no display, as a script on a server runs it.

#include <sys/stat.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "app/CommandLine.h"
#include "app_base/AppServices.h"
#include "platform/QtSettingsStore.h"
#include "support/RecordingPlatform.h"

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void setPortStoresTheDeviceAsGivenAndSelectsAFirstPort();
  void emptyDeviceRemovesTheSetting();
  void unreadableSettingsFailSayingWhy();
  void namedPipeForSettingsFailsAtOnce();
  void deviceThatIsNotUtf8ChangesNothing();
  void settingsThatDoNotReadBackArePutBack();
  void wrongArgumentsChangeNothing_data();
  void wrongArgumentsChangeNothing();
  void unknownArgumentsAreUsageErrorsNotAWindow_data();
  void unknownArgumentsAreUsageErrorsNotAWindow();
  void versionNeedsNoDisplay();

 private:
  // orlisk's exit code; its standard error goes to stderr_.
  int Run(const QStringList& args, const QStringList& through = {}) {
    QProcess orlisk;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_->path());
    // No display: whatever would open the window fails at once instead of showing one.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      environment.remove(QString::fromLatin1(name));
    }
    orlisk.setProcessEnvironment(environment);
    if (through.isEmpty()) {
      orlisk.start(QStringLiteral(ORLISK_PATH), args);
    } else {
      orlisk.start(through.front(), through.mid(1));
    }
    if (!orlisk.waitForFinished(30000)) {
      orlisk.kill();
      return -1;
    }
    stdout_ = orlisk.readAllStandardOutput();
    stderr_ = QString::fromUtf8(orlisk.readAllStandardError());
    return orlisk.exitStatus() == QProcess::NormalExit ? orlisk.exitCode() : -1;
  }
  // --set-port port with the device a shell's printf makes of format, so that it can hold any
  // byte.
  int RunSetPortPrintf(const QString& port, const QString& format) {
    return Run(QStringList{},
               {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                QStringLiteral("exec \"$0\" --set-port %1 \"$(printf '%2')\"").arg(port, format),
                QStringLiteral(ORLISK_PATH)});
  }
  std::string Read(const char* section, const char* key) const {
    return orlisk::QtSettingsStore().Read("Orlisk", section, key);
  }

  std::unique_ptr<QTemporaryDir> folder_;
  QByteArray stdout_;
  QString stderr_;
};

void CommandLineTest::init() {
  folder_ = std::make_unique<QTemporaryDir>();
  QVERIFY(folder_->isValid());
  qputenv("XDG_CONFIG_HOME", folder_->path().toLocal8Bit());
}

void CommandLineTest::setPortStoresTheDeviceAsGivenAndSelectsAFirstPort() {
  // What a hand-written INI line would turn into a list, cut at the semicolon or unescape.
  const QString awkward = QStringLiteral("/tmp/my links/a,b;c\\d e");
  QCOMPARE(Run({"--set-port", "1", awkward}), 0);
  QCOMPARE(Read("Ports", "COM1"), awkward.toStdString());
  QCOMPARE(Read("Configuration", "ComPort"), std::string(" 1"));

  // A port is selected now, and stays so.
  QCOMPARE(Run({"--set-port", "3", "/dev/ttyUSB0"}), 0);
  QCOMPARE(Read("Ports", "COM3"), std::string("/dev/ttyUSB0"));
  QCOMPARE(Read("Ports", "COM1"), awkward.toStdString());
  QCOMPARE(Read("Configuration", "ComPort"), std::string(" 1"));
}

void CommandLineTest::emptyDeviceRemovesTheSetting() {
  QCOMPARE(Run({"--set-port", "2", "/dev/ttyACM0"}), 0);
  QCOMPARE(Run({"--set-port", "2", ""}), 0);
  QCOMPARE(Read("Ports", "COM2"), std::string());
  QCOMPARE(Read("Configuration", "ComPort"), std::string(" 2"));
}

void CommandLineTest::unreadableSettingsFailSayingWhy() {
  // A folder where the file belongs: nothing can be stored, and a script must not go on.
  const QString file = folder_->path() + QStringLiteral("/Orlisk/Orlisk.conf");
  QVERIFY(QDir().mkpath(file));
  QCOMPARE(Run({"--set-port", "1", "/dev/ttyUSB0"}), 1);
  QVERIFY2(stderr_.contains(file + QStringLiteral(" cannot be read: it is a folder, not a file.")),
           qPrintable(stderr_));
}

void CommandLineTest::namedPipeForSettingsFailsAtOnce() {
  const QString file = folder_->path() + QStringLiteral("/Orlisk/Orlisk.conf");
  QVERIFY(QDir().mkpath(folder_->path() + QStringLiteral("/Orlisk")));
  QVERIFY(::mkfifo(QFile::encodeName(file).constData(), 0600) == 0);
  QCOMPARE(Run({"--set-port", "1", "/dev/ttyUSB0"}), 1);
  QVERIFY2(
      stderr_.contains(file + QStringLiteral(" cannot be read: it is a named pipe, not a file.")),
      qPrintable(stderr_));
  struct stat info {};
  QVERIFY(::stat(QFile::encodeName(file).constData(), &info) == 0 && S_ISFIFO(info.st_mode));
}

void CommandLineTest::deviceThatIsNotUtf8ChangesNothing() {
  QCOMPARE(Run({"--set-port", "1", "/dev/ttyUSB0"}), 0);
  QFile file(folder_->path() + QStringLiteral("/Orlisk/Orlisk.conf"));
  QVERIFY(file.open(QIODevice::ReadOnly));
  const QByteArray before = file.readAll();
  file.close();
  QCOMPARE(RunSetPortPrintf(QStringLiteral("1"), QStringLiteral("/dev/ttyUSB\\377")), 1);
  QVERIFY(file.open(QIODevice::ReadOnly));
  QCOMPARE(file.readAll(), before);
  QCOMPARE(Read("Ports", "COM1"), std::string("/dev/ttyUSB0"));
  QVERIFY2(stderr_.contains(QStringLiteral("'/dev/ttyUSB\\xFF' is not UTF-8 text")),
           qPrintable(stderr_));
}

namespace {

// A store that cannot hold the devices it is given: it keeps them cut short.
class CuttingStore : public orlisk::test::MemorySettingsStore {
 public:
  void Write(std::string_view application, std::string_view section, std::string_view key,
             std::string_view value) override {
    MemorySettingsStore::Write(application, section, key,
                               section == "Ports" ? value.substr(0, 4) : value);
  }
};

}  // namespace

void CommandLineTest::settingsThatDoNotReadBackArePutBack() {
  CuttingStore store;
  store.values["Orlisk/Ports/COM2"] = "/dev";
  const std::map<std::string, std::string> before = store.values;
  QCOMPARE(orlisk::SetPortDevice(store, 2, "/dev/ttyUSB0").Reason(),
           std::string("the device of COM2 could not be stored"));
  QVERIFY(store.values == before);  // no ComPort selected either
  QCOMPARE(orlisk::SetPortDevice(store, 3, "/dev/ttyUSB0").Reason(),
           std::string("the device of COM3 could not be stored"));
  QVERIFY(store.values == before);
}

void CommandLineTest::wrongArgumentsChangeNothing_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("says");
  QTest::newRow("no device") << QStringList{"--set-port", "1"}
                             << "takes a port number and a device";
  QTest::newRow("port 0") << QStringList{"--set-port", "0", "/dev/ttyS0"} << "1 to 4, not '0'";
  QTest::newRow("port 5") << QStringList{"--set-port", "5", "/dev/ttyS0"} << "1 to 4, not '5'";
  QTest::newRow("not a number") << QStringList{"--set-port", "COM1", "/dev/ttyS0"}
                                << "1 to 4, not 'COM1'";
  QTest::newRow("one argument too many")
      << QStringList{"--set-port", "1", "/dev/ttyS0", "x"} << "takes a port number and a device";
}

void CommandLineTest::wrongArgumentsChangeNothing() {
  QFETCH(QStringList, args);
  QFETCH(QString, says);
  QCOMPARE(Run(args), 2);
  QVERIFY2(stderr_.contains(says), qPrintable(stderr_));
  QVERIFY(!QFile::exists(folder_->path() + QStringLiteral("/Orlisk/Orlisk.conf")));
}

void CommandLineTest::unknownArgumentsAreUsageErrorsNotAWindow_data() {
  QTest::addColumn<QStringList>("args");
  QTest::addColumn<QString>("says");
  QTest::newRow("mistyped subcommand")
      << QStringList{"sned"}
      << "orlisk: 'sned' is not a subcommand; did you mean 'send'? (see --help)";
  QTest::newRow("subcommand in capitals") << QStringList{"LIST"} << "did you mean 'list'?";
  QTest::newRow("a letter short") << QStringList{"restor", "--all"} << "did you mean 'restore'?";
  QTest::newRow("no word near") << QStringList{"frobnicate"}
                                << "orlisk: 'frobnicate' is not a subcommand (see --help)";
  QTest::newRow("option before the subcommand")
      << QStringList{"--port", "1", "send"} << "orlisk: unknown option '--port'";
  QTest::newRow("option with its value before the subcommand")
      << QStringList{"--device=/dev/ttyS0", "list"} << "unknown option '--device'";
  QTest::newRow("Qt option") << QStringList{"-platform", "offscreen"}
                             << "unknown option '-platform'";
  QTest::newRow("empty word") << QStringList{""} << "orlisk: '' is not a subcommand";
  QTest::newRow("dash alone") << QStringList{"-"} << "orlisk: '-' is not a subcommand";
  QTest::newRow("terminal escape") << QStringList{QStringLiteral("\x1B]0;owned\x07")}
                                   << "orlisk: '\\x1B]0;owned\\x07' is not a subcommand";
  // A C1 control, which some terminals obey as ESC [, is shown too; letters stay letters.
  QTest::newRow("C1 control") << QStringList{QStringLiteral("\u009B2J")}
                              << "orlisk: '\\xC2\\x9B2J' is not a subcommand";
  QTest::newRow("accented word") << QStringList{QStringLiteral("caf\u00E9")}
                                 << QStringLiteral("orlisk: 'caf\u00E9' is not a subcommand");
}

void CommandLineTest::unknownArgumentsAreUsageErrorsNotAWindow() {
  QFETCH(QStringList, args);
  QFETCH(QString, says);
  QCOMPARE(Run(args), 2);
  QVERIFY2(stderr_.startsWith(QStringLiteral("orlisk: ")) && stderr_.contains(says),
           qPrintable(stderr_));
  QCOMPARE(stderr_.count(QLatin1Char('\n')), 1);
  QVERIFY2(!stderr_.contains(QLatin1Char('\x1B')) && !stderr_.contains(QChar(0x9B)),
           qPrintable(stderr_));
  QCOMPARE(stdout_, QByteArray());
}

void CommandLineTest::versionNeedsNoDisplay() {
  QCOMPARE(Run({"--version"}), 0);
  QCOMPARE(stdout_, QByteArray("orlisk " ORLISK_VERSION "\n"));
  QCOMPARE(stderr_, QString());
}

QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
