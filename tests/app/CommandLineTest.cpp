// orlisk --set-port, run as a program over a scratch config folder and read back through the
// settings store, as the program reads it at start-up.

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include "platform/QtSettingsStore.h"

class CommandLineTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void setPortStoresTheDeviceAsGivenAndSelectsAFirstPort();
  void emptyDeviceRemovesTheSetting();
  void unreadableSettingsFailSayingWhy();
  void wrongArgumentsChangeNothing_data();
  void wrongArgumentsChangeNothing();

 private:
  // orlisk's exit code; its standard error goes to stderr_.
  int Run(const QStringList& args) {
    QProcess orlisk;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), folder_->path());
    orlisk.setProcessEnvironment(environment);
    orlisk.start(QStringLiteral(ORLISK_PATH), args);
    if (!orlisk.waitForFinished(30000)) {
      orlisk.kill();
      return -1;
    }
    stderr_ = QString::fromUtf8(orlisk.readAllStandardError());
    return orlisk.exitStatus() == QProcess::NormalExit ? orlisk.exitCode() : -1;
  }
  std::string Read(const char* section, const char* key) const {
    return orlisk::QtSettingsStore().Read("Orlisk", section, key);
  }

  std::unique_ptr<QTemporaryDir> folder_;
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

QTEST_GUILESS_MAIN(CommandLineTest)
#include "CommandLineTest.moc"
